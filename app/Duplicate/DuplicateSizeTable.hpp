#pragma once
// The duplicate scan's size table in a compact form: each candidate's byte size and URL text,
// the texts kept in blocks of bytes that grow as the walk goes. A home folder lists a hundred
// thousand files of which few are copies, so a candidate costs a few bytes beside its name rather
// than a string object, a share of a map node and the slack of a list per size: the folder part
// of a text is kept once for the files the walk meets in that folder one after the other.
//
// The identity of a file is kept beside its name, so only the files found to be copies need
// a lookup by identity afterwards. Filled by one queue at a time; read once filling is over.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DuplicateSizeTable {
public:
    struct Entry {
        std::int64_t size;
        const char*
            record; // where the text's folder part is kept, then the identity, then the rest of the text
    };

    // The device and inode the walk saw a file with.
    using Identity = std::pair<std::uint64_t, std::uint64_t>;

    void add(std::int64_t size, std::string_view text, std::optional<Identity> identity = std::nullopt);
    // Takes over the entries of another table after its own, in their order.
    void append(DuplicateSizeTable&& other);
    bool empty() const { return entries_.empty(); }

    // The entries in the order they were added, or by size once sorted; their texts stay where
    // they are for as long as the table lives.
    const std::vector<Entry>& entries() const { return entries_; }
    // Orders the entries by size, those of one size in the order they were added.
    void sortBySize();
    // The whole text of an entry.
    static std::string text(const Entry& entry);
    // The identity an entry was added with, if any.
    static std::optional<Identity> identity(const Entry& entry);

private:
    // Room for the bytes in the last block, a new block when there is none.
    char* room(std::size_t bytes);

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;         // of the last block
    std::size_t capacity_ = 0;     // of the last block
    const char* folder_ = nullptr; // the folder part last kept
    std::vector<Entry> entries_;
};
