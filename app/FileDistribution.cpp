/*
 * Works out the leftover segment: capacity less the segments' bytes, Calculating left out, and
 * zero when they add up to more.
 */
#include "app/FileDistribution.hpp"

std::optional<FileType> FileDistribution::other() const {
    std::int64_t counted = 0;
    for (const FileType& segment : distribution)
        if (segment.name != FileTypeName::Calculating) counted += segment.bytes;
    std::int64_t bytes = capacity - counted;
    if (bytes < 0) bytes = 0;
    return FileType{FileTypeName::Other, bytes, static_cast<double>(bytes) / static_cast<double>(capacity)};
}
