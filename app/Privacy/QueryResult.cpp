/*
 * Stores a select's values as views in fixed-size cell blocks, with their bytes in separate text
 * blocks. append and appendInteger write the bytes first and then add the view; text turns a row
 * and column into one running cell number to find it again. Blocks are not moved or resized once
 * made, so the views stay valid as more values arrive and when the result is moved.
 */
#include "app/Privacy/QueryResult.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr std::size_t textBlockBytes = 256 * 1024;
constexpr std::size_t cellsPerBlock = 8192;
// "-9223372036854775808"
constexpr std::size_t integerDigits = std::numeric_limits<std::int64_t>::digits10 + 2;

} // namespace

QueryResult::QueryResult(std::vector<std::string> columns) : columns_(std::move(columns)) {
    // A repeated name overwrites the earlier position, so the last one wins.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        byName_[columns_[i]] = i;
}

// The counters of the source go back to zero with its blocks: a leftover capacity or cell count
// would make a later append write to a block it no longer has.
QueryResult::QueryResult(QueryResult&& other) noexcept
    : columns_(std::move(other.columns_)), byName_(std::move(other.byName_)),
      textBlocks_(std::move(other.textBlocks_)), textUsed_(std::exchange(other.textUsed_, 0)),
      textCapacity_(std::exchange(other.textCapacity_, 0)), cellBlocks_(std::move(other.cellBlocks_)),
      cells_(std::exchange(other.cells_, 0)), failed_(std::exchange(other.failed_, false)) {
    other.columns_.clear();
    other.byName_.clear();
}

QueryResult& QueryResult::operator=(QueryResult&& other) noexcept {
    if (this == &other) return *this;
    columns_ = std::move(other.columns_);
    byName_ = std::move(other.byName_);
    textBlocks_ = std::move(other.textBlocks_);
    textUsed_ = std::exchange(other.textUsed_, 0);
    textCapacity_ = std::exchange(other.textCapacity_, 0);
    cellBlocks_ = std::move(other.cellBlocks_);
    cells_ = std::exchange(other.cells_, 0);
    failed_ = std::exchange(other.failed_, false);
    other.columns_.clear();
    other.byName_.clear();
    other.textBlocks_.clear();
    other.cellBlocks_.clear();
    return *this;
}

std::optional<std::size_t> QueryResult::column(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    if (it == byName_.end()) return std::nullopt;
    return it->second;
}

std::string_view QueryResult::text(std::size_t row, std::size_t column) const {
    if (column >= columns_.size()) return {};
    // With 3 columns, row 3000 and column 1 give cell 9001, which is entry 809 of block 1. A cell
    // not yet written reads as empty text.
    const std::size_t cell = row * columns_.size() + column;
    if (cell >= cells_) return {};
    return cellBlocks_[cell / cellsPerBlock][cell % cellsPerBlock];
}

std::optional<std::string_view> QueryResult::text(std::size_t row, std::string_view name) const {
    std::optional<std::size_t> c = column(name);
    if (!c) return std::nullopt;
    return text(row, *c);
}

// Only reserves: the caller must raise textUsed_ by what it wrote. The unused tail of the previous
// block is given up.
char* QueryResult::textRoom(std::size_t bytes) {
    if (textCapacity_ - textUsed_ < bytes) {
        // A value larger than a block has a block of its own size.
        textCapacity_ = std::max(textBlockBytes, bytes);
        textBlocks_.push_back(std::make_unique_for_overwrite<char[]>(textCapacity_));
        textUsed_ = 0;
    }
    return textBlocks_.back().get() + textUsed_;
}

void QueryResult::addCell(std::string_view value) {
    const std::size_t at = cells_ % cellsPerBlock;
    // A multiple of cellsPerBlock means the last block is full or none exists yet.
    if (at == 0) cellBlocks_.push_back(std::make_unique_for_overwrite<std::string_view[]>(cellsPerBlock));
    cellBlocks_.back()[at] = value;
    ++cells_;
}

void QueryResult::append(std::string_view value) {
    // An empty value takes no text room but still needs its cell, or all later values would shift
    // by one column.
    if (value.empty()) {
        addCell({});
        return;
    }
    char* to = textRoom(value.size());
    std::memcpy(to, value.data(), value.size());
    textUsed_ += value.size();
    addCell({to, value.size()});
}

void QueryResult::appendInteger(std::int64_t value) {
    // Reserves room for the longest integer, 20 characters, but uses up only those written: 42
    // takes 2 bytes.
    char* to = textRoom(integerDigits);
    const std::size_t length =
        static_cast<std::size_t>(std::to_chars(to, to + integerDigits, value).ptr - to);
    textUsed_ += length;
    addCell({to, length});
}
