#pragma once
// The disk-usage distribution of one volume: its capacity and free space when it was read, and
// its segments in order (the remainder, the free space, then the measured folders in the order
// their sizes arrived).

#include "app/FileType.hpp"

#include <cstdint>
#include <optional>
#include <vector>

struct FileDistribution {
    std::int64_t capacity = 0;
    std::int64_t available = 0;
    std::vector<FileType> distribution;

    // The remainder: the capacity less every segment but the "Calculating" one. Folders measured
    // with more bytes than the volume uses (hard links, files that changed meanwhile) would leave
    // less than nothing; the remainder is then empty, never negative. Always present.
    std::optional<FileType> other() const;
};
