#include "app/Duplicate/DuplicateSizeTable.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>

namespace {

// A block starts at a page, since a table may hold one file, and doubles up to a size at which a
// half-used last block costs little.
constexpr std::size_t firstBlock = 4096;
constexpr std::size_t largestBlock = 256 * 1024;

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

std::size_t keptSize(std::string_view bytes) {
    return sizeof(std::uint32_t) + bytes.size();
}

// A text or path split after its last "/": the folder part keeps the slash.
std::pair<std::string_view, std::string_view> split(std::string_view text) {
    const std::size_t slash = text.rfind('/');
    const std::size_t cut = slash == std::string_view::npos ? 0 : slash + 1;
    return {text.substr(0, cut), text.substr(cut)};
}

// A folder: its URL text part, then its path part (empty for entries known by their text alone).
struct FolderParts {
    std::string_view url;
    std::string_view path;
};

FolderParts folderParts(const char* folder) {
    const std::string_view url = kept(folder);
    return {url, kept(folder + keptSize(url))};
}

// After a record's folder: what it holds, then the device, the inode and the modification date,
// then its name as the path has it and, when the URL text spells it otherwise, as the text does.
enum Flags : char { listedFlag = 1, ownURLNameFlag = 2 };
constexpr std::size_t valueBytes = 2 * sizeof(std::uint64_t) + sizeof(double);
constexpr std::size_t headBytes = sizeof(const char*) + 1 + valueBytes;

struct Record {
    FolderParts folder;
    char flags;
    const char* values;
    std::string_view name;
    std::string_view urlName;
};

// Where a record's folder is kept.
const char* folderOf(const char* record) {
    const char* folder = nullptr;
    std::memcpy(&folder, record, sizeof folder);
    return folder;
}

const char* valuesOf(const char* record) {
    return record + sizeof(const char*) + 1;
}

DuplicateSizeTable::Identity identityIn(const char* values) {
    DuplicateSizeTable::Identity id;
    std::memcpy(&id.first, values, sizeof id.first);
    std::memcpy(&id.second, values + sizeof id.first, sizeof id.second);
    return id;
}

Date modifiedIn(const char* values) {
    Date modified;
    std::memcpy(&modified.timeIntervalSince1970, values + 2 * sizeof(std::uint64_t), sizeof(double));
    return modified;
}

Record read(const char* record) {
    Record r{folderParts(folderOf(record)), record[sizeof(const char*)], valuesOf(record), {}, {}};
    r.name = kept(record + headBytes);
    r.urlName = r.flags & ownURLNameFlag ? kept(record + headBytes + keptSize(r.name)) : r.name;
    return r;
}

} // namespace

char* DuplicateSizeTable::room(std::size_t bytes) {
    if (blocks_.empty() || capacity_ - used_ < bytes) {
        blocks_.emplace_back(std::max(bytes, std::clamp(2 * capacity_, firstBlock, largestBlock)));
        capacity_ = blocks_.back().size();
        used_ = 0;
    }
    char* at = blocks_.back().data() + used_;
    used_ += bytes;
    return at;
}

const char* DuplicateSizeTable::keepFolder(std::string_view urlFolder, std::string_view pathFolder) {
    char* at = room(keptSize(urlFolder) + keptSize(pathFolder));
    keep(keep(at, urlFolder), pathFolder);
    return at;
}

void DuplicateSizeTable::addRecord(std::int64_t size, std::string_view urlFolder, std::string_view pathFolder,
                                   std::string_view urlName, std::string_view pathName,
                                   const Identity* identity, Date modified) {
    if (!folder_ || folderParts(folder_).url != urlFolder || folderParts(folder_).path != pathFolder)
        folder_ = keepFolder(urlFolder, pathFolder);
    addRecord(size, folder_, urlName, pathName, identity, modified);
}

void DuplicateSizeTable::addRecord(std::int64_t size, const char* folder, std::string_view urlName,
                                   std::string_view pathName, const Identity* identity, Date modified) {
    const bool ownURLName = urlName != pathName;
    char* record = room(headBytes + keptSize(pathName) + (ownURLName ? keptSize(urlName) : 0));
    std::memcpy(record, &folder, sizeof folder);
    record[sizeof folder] = static_cast<char>((identity ? listedFlag : 0) | (ownURLName ? ownURLNameFlag : 0));
    char* values = record + sizeof folder + 1;
    const Identity id = identity ? *identity : Identity{};
    std::memcpy(values, &id.first, sizeof id.first);
    std::memcpy(values + sizeof id.first, &id.second, sizeof id.second);
    std::memcpy(values + 2 * sizeof(std::uint64_t), &modified.timeIntervalSince1970, sizeof(double));
    char* name = keep(record + headBytes, pathName);
    if (ownURLName) keep(name, urlName);
    entries_.push_back({size, record});
}

void DuplicateSizeTable::add(std::int64_t size, std::string_view text) {
    const auto [folder, name] = split(text);
    addRecord(size, folder, {}, name, name, nullptr, Date());
}

void DuplicateSizeTable::add(std::int64_t size, std::string_view text, std::string_view path, Identity identity,
                             Date modified) {
    const auto [urlFolder, urlName] = split(text);
    const auto [pathFolder, pathName] = split(path);
    addRecord(size, urlFolder, pathFolder, urlName, pathName, &identity, modified);
}

DuplicateSizeTable DuplicateSizeTable::copyOf(const DuplicateSizeTable& from,
                                              const std::vector<std::size_t>& positions) {
    DuplicateSizeTable table;
    table.entries_.reserve(positions.size());
    std::unordered_map<const char*, const char*> folders; // from's folder records to the copies'
    for (std::size_t position : positions) {
        const Entry& entry = from.entries_[position];
        const Record r = read(entry.record);
        const char*& kept = folders[folderOf(entry.record)];
        if (!kept) kept = table.keepFolder(r.folder.url, r.folder.path);
        const std::optional<Identity> id = identity(entry);
        table.addRecord(entry.size, kept, r.urlName, r.name, id ? &*id : nullptr, modifiedIn(r.values));
    }
    return table;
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
    const Record r = read(entry.record);
    std::string out;
    out.reserve(r.folder.url.size() + r.urlName.size());
    return out.append(r.folder.url).append(r.urlName);
}

std::optional<DuplicateSizeTable::Listed> DuplicateSizeTable::listed(const Entry& entry) {
    const Record r = read(entry.record);
    if (!(r.flags & listedFlag)) return std::nullopt;
    Listed l;
    l.path.reserve(r.folder.path.size() + r.name.size());
    l.path.append(r.folder.path).append(r.name);
    l.identity = identityIn(r.values);
    l.modified = modifiedIn(r.values);
    return l;
}

void DuplicateSizeTable::prefetchFolder(const Entry& entry) {
    __builtin_prefetch(folderOf(entry.record));
}

std::optional<DuplicateSizeTable::Identity> DuplicateSizeTable::identity(const Entry& entry) {
    if (!(entry.record[sizeof(const char*)] & listedFlag)) return std::nullopt;
    return identityIn(valuesOf(entry.record));
}
