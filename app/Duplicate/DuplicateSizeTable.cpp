#include "app/Duplicate/DuplicateSizeTable.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// A block starts small, since a table may hold one file, and doubles up to a size at which a
// half-used last block costs little.
constexpr std::size_t firstBlock = 1024;
constexpr std::size_t largestBlock = 32 * 1024;

// Kept bytes: their length, then the bytes.
std::string_view kept(const char* at) {
    std::uint32_t length = 0;
    std::memcpy(&length, at, sizeof length);
    return {at + sizeof length, length};
}

char* keep(char* at, std::string_view bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(at, &length, sizeof length);
    std::memcpy(at + sizeof length, bytes.data(), bytes.size());
    return at + sizeof length + bytes.size();
}

} // namespace

char* DuplicateSizeTable::room(std::size_t bytes) {
    if (blocks_.empty() || capacity_ - used_ < bytes) {
        capacity_ = std::max(bytes, std::clamp(2 * capacity_, firstBlock, largestBlock));
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    used_ += bytes;
    return at;
}

// After a record's folder: whether it has an identity, then the device and the inode.
constexpr std::size_t identityBytes = 1 + 2 * sizeof(std::uint64_t);

void DuplicateSizeTable::add(std::int64_t size, std::string_view text, std::optional<Identity> identity) {
    const std::size_t slash = text.rfind('/');
    const std::string_view folder = text.substr(0, slash == std::string_view::npos ? 0 : slash + 1);
    const std::string_view name = text.substr(folder.size());
    if (!folder_ || kept(folder_) != folder) {
        char* at = room(sizeof(std::uint32_t) + folder.size());
        keep(at, folder);
        folder_ = at;
    }
    char* record = room(sizeof folder_ + identityBytes + sizeof(std::uint32_t) + name.size());
    std::memcpy(record, &folder_, sizeof folder_);
    const Identity id = identity.value_or(Identity{});
    record[sizeof folder_] = identity ? 1 : 0;
    std::memcpy(record + sizeof folder_ + 1, &id.first, sizeof id.first);
    std::memcpy(record + sizeof folder_ + 1 + sizeof id.first, &id.second, sizeof id.second);
    keep(record + sizeof folder_ + identityBytes, name);
    entries_.push_back({size, record});
}

void DuplicateSizeTable::append(DuplicateSizeTable&& other) {
    if (entries_.empty()) {
        *this = std::move(other);
        return;
    }
    // This table's last block stays its last, the one it goes on filling.
    blocks_.insert(blocks_.end() - 1, std::make_move_iterator(other.blocks_.begin()),
                   std::make_move_iterator(other.blocks_.end()));
    entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end());
    other = DuplicateSizeTable();
}

void DuplicateSizeTable::sortBySize() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.size < b.size; });
}

std::string DuplicateSizeTable::text(const Entry& entry) {
    const char* folder = nullptr;
    std::memcpy(&folder, entry.record, sizeof folder);
    const std::string_view name = kept(entry.record + sizeof folder + identityBytes);
    std::string out;
    out.reserve(kept(folder).size() + name.size());
    return out.append(kept(folder)).append(name);
}

std::optional<DuplicateSizeTable::Identity> DuplicateSizeTable::identity(const Entry& entry) {
    const char* at = entry.record + sizeof(const char*);
    if (at[0] == 0) return std::nullopt;
    Identity id;
    std::memcpy(&id.first, at + 1, sizeof id.first);
    std::memcpy(&id.second, at + 1 + sizeof id.first, sizeof id.second);
    return id;
}
