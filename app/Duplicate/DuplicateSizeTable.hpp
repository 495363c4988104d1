#pragma once
// The duplicate scan's size table in a compact form: each candidate's byte size and URL text,
// the texts kept in blocks of bytes that grow as the walk goes. A home folder lists a hundred
// thousand files of which few are copies, so a candidate costs a few bytes beside its name rather
// than a string object, a share of a map node and the slack of a list per size: the folder part
// of a text is kept once for the files the walk meets in that folder one after the other.
//
// A file the walk listed keeps what the walk read of it beside its name: its path as it is on
// disk, its identity with its birth, its modification and status-change dates and its number of
// names. The sieve then opens it by that path without decoding the URL text, and the rows of the
// copies are made from those values without looking at the files again. What most files share is
// kept once or not at all: the device with the folder, the status-change date when it is the
// modification date, the number of names when it is one. Filled by one queue at a time; read once
// filling is over.

#include "platform/foundation/Date.hpp"
#include "platform/foundation/PageBlock.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DuplicateSizeTable {
public:
    struct Entry {
        std::int64_t size;
        const char* record; // where the entry's folder is kept, then what the walk saw, then its name
    };

    // Made on the walk's threads and read on others: its storage comes straight from the system.
    using Entries = std::vector<Entry, PageAllocator<Entry>>;

    // The device and inode the walk saw a file with.
    using Identity = std::pair<std::uint64_t, std::uint64_t>;

    // What the walk read of a file: what tells, at clean time, that it is still the file listed,
    // and the date its row shows.
    struct Seen {
        Identity identity;
        std::uint64_t birth = 0; // see FileResourceIdentifier
        Date modified;
        Date statusChanged;
        std::uint32_t links = 0; // its names; 0 when not read
        bool operator==(const Seen&) const = default;
    };

    // What the walk saw of a file, and its path.
    struct Listed : Seen {
        std::string path;
    };

    // A candidate known by its URL text alone.
    void add(std::int64_t size, std::string_view text);
    // A candidate the walk listed: its URL text and its path, whose last components name the
    // same entry, and what the walk read of it.
    void add(std::int64_t size, std::string_view text, std::string_view path, const Seen& seen);
    // A table of some of another table's entries, in the order given, with all they hold; the
    // folder of many of them is kept once.
    static DuplicateSizeTable copyOf(const DuplicateSizeTable& from,
                                     const std::vector<std::size_t>& positions);
    // Takes over the entries of another table after its own, in their order.
    void append(DuplicateSizeTable&& other);
    bool empty() const { return entries_.empty(); }

    // The entries in the order they were added, or by size once sorted; their texts stay where
    // they are for as long as the table lives.
    const Entries& entries() const { return entries_; }
    // Orders the entries by size, those of one size in the order they were added.
    void sortBySize();
    // The whole text of an entry.
    static std::string text(const Entry& entry);
    // What the walk saw of an entry; nothing for one known by its text alone.
    static std::optional<Listed> listed(const Entry& entry);
    // Asks the processor to fetch an entry's record, or once that is in, its folder's, ahead of
    // their reading: in size order the records lie all over the table.
    static void prefetch(const Entry& entry) { __builtin_prefetch(entry.record); }
    static void prefetchFolder(const Entry& entry);
    // What the walk saw of an entry, without its path; nothing for one known by its text alone.
    static std::optional<Seen> seen(const Entry& entry);

private:
    // Room for the bytes in the last block, a new block when there is none.
    char* room(std::size_t bytes);
    void addRecord(std::int64_t size, std::string_view urlFolder, std::string_view pathFolder,
                   std::string_view urlName, std::string_view pathName, const Seen* seen);
    // The record of an entry whose folder is already kept at `folder`.
    void addRecord(std::int64_t size, const char* folder, std::string_view urlName, std::string_view pathName,
                   const Seen* seen);
    // Keeps the parts of a folder and the device of the first file listed in it, to be named by
    // the records that follow.
    const char* keepFolder(std::uint64_t device, std::string_view urlFolder, std::string_view pathFolder);

    std::vector<PageBlock> blocks_;
    std::size_t used_ = 0;         // of the last block
    std::size_t capacity_ = 0;     // of the last block
    const char* folder_ = nullptr; // the folder parts last kept
    Entries entries_;
};
