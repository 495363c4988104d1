#pragma once
// One segment of a disk-usage distribution. percent is a fraction of the volume's capacity (1.0
// for the whole volume), not a value out of 100.

#include "app/FileTypeName.hpp"

#include <cstdint>

struct FileType {
    FileTypeName name = FileTypeName::Other;
    std::int64_t bytes = 0;
    double percent = 0;

    bool operator==(const FileType&) const = default;
};
