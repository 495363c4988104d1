#include "app/DuplicateSizeTable.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// A block starts small, since a table may hold one file, and doubles up to a size at which a
// half-used last block costs little.
constexpr std::size_t firstBlock = 1024;
constexpr std::size_t largestBlock = 256 * 1024;

} // namespace

void DuplicateSizeTable::add(std::int64_t size, std::string_view text) {
    if (blocks_.empty() || capacity_ - used_ < text.size()) {
        capacity_ = std::max(text.size(), std::clamp(2 * capacity_, firstBlock, largestBlock));
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, text.data(), text.size());
    used_ += text.size();
    entries_.push_back({size, at, static_cast<std::uint32_t>(text.size())});
}

void DuplicateSizeTable::append(DuplicateSizeTable&& other) {
    if (entries_.empty()) {
        *this = std::move(other);
        return;
    }
    // The other table's last block is the one that may have room; this table's stays its last.
    const std::size_t used = used_, capacity = capacity_;
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1,
                   std::make_move_iterator(other.blocks_.begin()),
                   std::make_move_iterator(other.blocks_.end()));
    used_ = used;
    capacity_ = capacity;
    entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end());
    other = DuplicateSizeTable();
}

void DuplicateSizeTable::sortBySize() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.size < b.size; });
}
