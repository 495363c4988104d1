#pragma once
// The rows of one select, each value as text: a NULL reads as "", integers and reals as SQLite
// writes them, a blob as its bytes up to the first zero byte. A column is found by name; where a
// join repeats a name, the last column of that name is the one found.
//
// A store's largest tables run to millions of values, so nothing that holds them is ever grown by
// copying: the texts are written into blocks that stay where they are once made, and each value is
// a view into them, kept in blocks of their own. Reading a large table copies each value once and
// allocates once per few thousand values. Move-only: the views point into the blocks it owns.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QueryResult {
public:
    QueryResult() = default;
    explicit QueryResult(std::vector<std::string> columns);
    QueryResult(QueryResult&& other) noexcept;
    QueryResult& operator=(QueryResult&& other) noexcept;

    const std::vector<std::string>& columns() const { return columns_; }
    // The position of the last column of that name; nothing when the rows have no such column.
    std::optional<std::size_t> column(std::string_view name) const;
    std::size_t size() const { return columns_.empty() ? 0 : cells_ / columns_.size(); }
    bool empty() const { return size() == 0; }
    std::string_view text(std::size_t row, std::size_t column) const;
    // The text of a named column in a row, nothing when there is no such column.
    std::optional<std::string_view> text(std::size_t row, std::string_view name) const;

    // Building, one row after another, each with one value per column.
    void append(std::string_view value);
    // An integer value, written in decimal as SQLite writes it.
    void appendInteger(std::int64_t value);

    // Whether the select could not run to its end (it could not be prepared, the store was locked
    // or damaged): the rows are then not all the store holds.
    bool failed() const { return failed_; }
    void setFailed() { failed_ = true; }

private:
    // Room for that many bytes at the end of the last text block, in a new block when it has none.
    char* textRoom(std::size_t bytes);
    void addCell(std::string_view value);

    std::vector<std::string> columns_;
    std::unordered_map<std::string, std::size_t> byName_;
    std::vector<std::unique_ptr<char[]>> textBlocks_;
    // Bytes written into, and bytes of, the last text block.
    std::size_t textUsed_ = 0;
    std::size_t textCapacity_ = 0;
    // The view of each value, row after row, a fixed number to a block.
    std::vector<std::unique_ptr<std::string_view[]>> cellBlocks_;
    std::size_t cells_ = 0;
    bool failed_ = false;
};
