#pragma once
// How each module counts its bytes, said once for its scan, the re-sums after a clean, its bar and
// the dashboard: a duplicate group weighs one copy, a similar group the photos after its first,
// and any other category the sum of its rows. A module's total is what its own bar shows: Large &
// Old counts a file listed in two buckets once, Similar a photo in two groups once.

#include "app/Category.hpp"

#include <cstdint>

class ModuleSizes {
public:
    // The size of one of the module's categories from its rows. Main queue, as the table is.
    static std::int64_t categorySize(std::int64_t moduleIndex, const Category& category);
    // The module's total from the module table. Main queue.
    static std::int64_t totalSize(std::int64_t moduleIndex);
};
