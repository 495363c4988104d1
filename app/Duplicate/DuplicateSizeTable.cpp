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

// A folder: the device its files lie on unless they say otherwise, then its URL text part, then
// its path part (empty for entries known by their text alone).
struct FolderParts {
    std::uint64_t device;
    std::string_view url;
    std::string_view path;
};

FolderParts folderParts(const char* folder) {
    FolderParts parts{};
    std::memcpy(&parts.device, folder, sizeof parts.device);
    parts.url = kept(folder + sizeof parts.device);
    parts.path = kept(folder + sizeof parts.device + keptSize(parts.url));
    return parts;
}

// After a record's folder: what it holds; for a listed file the inode, the modification date and
// the birth, then whichever of the status-change date, the number of names and the device it
// keeps of its own; then its name as the path has it and, when the URL text spells it otherwise,
// as the text does.
enum Flags : char {
    listedFlag = 1,
    ownURLNameFlag = 2,
    ownStatusChangeFlag = 4, // else the modification date
    ownLinksFlag = 8,        // else one name
    ownDeviceFlag = 16,      // else the folder's
};
constexpr std::size_t headBytes = sizeof(const char*) + 1;
constexpr std::size_t listedBytes = sizeof(std::uint64_t) + sizeof(double) + sizeof(std::uint64_t);

char flagsFor(const DuplicateSizeTable::Seen* seen, std::uint64_t folderDevice, bool ownURLName) {
    char flags = ownURLName ? ownURLNameFlag : 0;
    if (!seen) return flags;
    flags |= listedFlag;
    if (seen->statusChanged != seen->modified) flags |= ownStatusChangeFlag;
    if (seen->links != 1) flags |= ownLinksFlag;
    if (seen->identity.first != folderDevice) flags |= ownDeviceFlag;
    return flags;
}

// The bytes of what a record keeps of the walk's look.
std::size_t seenBytes(char flags) {
    if (!(flags & listedFlag)) return 0;
    return listedBytes + (flags & ownStatusChangeFlag ? sizeof(double) : 0) +
           (flags & ownLinksFlag ? sizeof(std::uint32_t) : 0) +
           (flags & ownDeviceFlag ? sizeof(std::uint64_t) : 0);
}

template <class T> char* put(char* at, const T& value) {
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

template <class T> const char* take(const char* at, T& value) {
    std::memcpy(&value, at, sizeof value);
    return at + sizeof value;
}

char* putSeen(char* at, char flags, const DuplicateSizeTable::Seen& seen) {
    at = put(put(put(at, seen.identity.second), seen.modified.timeIntervalSince1970), seen.birth);
    if (flags & ownStatusChangeFlag) at = put(at, seen.statusChanged.timeIntervalSince1970);
    if (flags & ownLinksFlag) at = put(at, seen.links);
    if (flags & ownDeviceFlag) at = put(at, seen.identity.first);
    return at;
}

DuplicateSizeTable::Seen takeSeen(const char* at, char flags, std::uint64_t folderDevice) {
    DuplicateSizeTable::Seen seen;
    at = take(take(take(at, seen.identity.second), seen.modified.timeIntervalSince1970), seen.birth);
    seen.statusChanged = seen.modified;
    seen.links = 1;
    seen.identity.first = folderDevice;
    if (flags & ownStatusChangeFlag) at = take(at, seen.statusChanged.timeIntervalSince1970);
    if (flags & ownLinksFlag) at = take(at, seen.links);
    if (flags & ownDeviceFlag) take(at, seen.identity.first);
    return seen;
}

struct Record {
    FolderParts folder;
    char flags;
    const char* seen; // what the walk saw, for a listed file
    std::string_view name;
    std::string_view urlName;
};

// Where a record's folder is kept.
const char* folderOf(const char* record) {
    const char* folder = nullptr;
    std::memcpy(&folder, record, sizeof folder);
    return folder;
}

char flagsOf(const char* record) {
    return record[sizeof(const char*)];
}

Record read(const char* record) {
    Record r{folderParts(folderOf(record)), flagsOf(record), record + headBytes, {}, {}};
    const char* name = r.seen + seenBytes(r.flags);
    r.name = kept(name);
    r.urlName = r.flags & ownURLNameFlag ? kept(name + keptSize(r.name)) : r.name;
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

const char* DuplicateSizeTable::keepFolder(std::uint64_t device, std::string_view urlFolder,
                                           std::string_view pathFolder) {
    char* at = room(sizeof device + keptSize(urlFolder) + keptSize(pathFolder));
    keep(keep(put(at, device), urlFolder), pathFolder);
    return at;
}

void DuplicateSizeTable::addRecord(std::int64_t size, std::string_view urlFolder, std::string_view pathFolder,
                                   std::string_view urlName, std::string_view pathName, const Seen* seen) {
    if (!folder_ || folderParts(folder_).url != urlFolder || folderParts(folder_).path != pathFolder)
        folder_ = keepFolder(seen ? seen->identity.first : 0, urlFolder, pathFolder);
    addRecord(size, folder_, urlName, pathName, seen);
}

void DuplicateSizeTable::addRecord(std::int64_t size, const char* folder, std::string_view urlName,
                                   std::string_view pathName, const Seen* seen) {
    const bool ownURLName = urlName != pathName;
    const char flags = flagsFor(seen, folderParts(folder).device, ownURLName);
    char* record =
        room(headBytes + seenBytes(flags) + keptSize(pathName) + (ownURLName ? keptSize(urlName) : 0));
    char* at = put(put(record, folder), flags);
    if (seen) at = putSeen(at, flags, *seen);
    at = keep(at, pathName);
    if (ownURLName) keep(at, urlName);
    entries_.push_back({size, record});
}

void DuplicateSizeTable::add(std::int64_t size, std::string_view text) {
    const auto [folder, name] = split(text);
    addRecord(size, folder, {}, name, name, nullptr);
}

void DuplicateSizeTable::add(std::int64_t size, std::string_view text, std::string_view path,
                             const Seen& seen) {
    const auto [urlFolder, urlName] = split(text);
    const auto [pathFolder, pathName] = split(path);
    addRecord(size, urlFolder, pathFolder, urlName, pathName, &seen);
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
        if (!kept) kept = table.keepFolder(r.folder.device, r.folder.url, r.folder.path);
        const std::optional<Seen> seen =
            r.flags & listedFlag ? std::optional(takeSeen(r.seen, r.flags, r.folder.device)) : std::nullopt;
        table.addRecord(entry.size, kept, r.urlName, r.name, seen ? &*seen : nullptr);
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
    static_cast<Seen&>(l) = takeSeen(r.seen, r.flags, r.folder.device);
    l.path.reserve(r.folder.path.size() + r.name.size());
    l.path.append(r.folder.path).append(r.name);
    return l;
}

void DuplicateSizeTable::prefetchFolder(const Entry& entry) {
    __builtin_prefetch(folderOf(entry.record));
}

std::optional<DuplicateSizeTable::Seen> DuplicateSizeTable::seen(const Entry& entry) {
    const char flags = flagsOf(entry.record);
    if (!(flags & listedFlag)) return std::nullopt;
    std::uint64_t folderDevice = 0;
    take(folderOf(entry.record), folderDevice);
    return takeSeen(entry.record + headBytes, flags, folderDevice);
}
