#pragma once
// The duplicate scan's size table in a compact form: each candidate's URL text once, in blocks
// of bytes that grow as the walk goes, beside its byte size. A home folder lists a hundred
// thousand files of which few are copies, so a candidate costs its text and a few bytes more
// rather than a string object, a share of a map node and the slack of a list per size.
//
// Filled by one queue at a time; read once filling is over.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class DuplicateSizeTable {
public:
    struct Entry {
        std::int64_t size;
        const char* text;
        std::uint32_t length;
        std::string_view view() const { return {text, length}; }
    };

    void add(std::int64_t size, std::string_view text);
    // Takes over the entries of another table after its own, in their order.
    void append(DuplicateSizeTable&& other);
    // The entries in the order they were added, or by size once sorted; the texts stay where
    // they are for as long as the table lives.
    const std::vector<Entry>& entries() const { return entries_; }
    // Orders the entries by size, those of one size in the order they were added.
    void sortBySize();

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;     // of the last block
    std::size_t capacity_ = 0; // of the last block
    std::vector<Entry> entries_;
};
