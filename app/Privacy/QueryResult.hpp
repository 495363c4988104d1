#pragma once
// The rows of one select, each value as text: a NULL reads as "", integers and reals as SQLite
// writes them, a blob as its bytes up to the first zero byte. A column is found by name; where a
// join repeats a name, the last column of that name is the one found. The texts of all rows live
// in one buffer, so reading a large table costs one allocation per few thousand values.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QueryResult {
public:
    QueryResult() = default;
    explicit QueryResult(std::vector<std::string> columns);

    const std::vector<std::string>& columns() const { return columns_; }
    // The position of the last column of that name; nothing when the rows have no such column.
    std::optional<std::size_t> column(std::string_view name) const;
    std::size_t size() const { return columns_.empty() ? 0 : ends_.size() / columns_.size(); }
    bool empty() const { return size() == 0; }
    std::string_view text(std::size_t row, std::size_t column) const;
    // The text of a named column in a row, nothing when there is no such column.
    std::optional<std::string_view> text(std::size_t row, std::string_view name) const;

    // Building, one row after another, each with one value per column.
    void append(std::string_view value);

    // Whether the select could not run to its end (it could not be prepared, the store was locked
    // or damaged): the rows are then not all the store holds.
    bool failed() const { return failed_; }
    void setFailed() { failed_ = true; }

private:
    std::vector<std::string> columns_;
    std::unordered_map<std::string, std::size_t> byName_;
    std::string texts_;
    // End of each value in texts_, row after row.
    std::vector<std::size_t> ends_;
    bool failed_ = false;
};
