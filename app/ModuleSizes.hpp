#pragma once
// How each module weighs its categories, said once for its scan and the re-sums after a clean: a
// duplicate group weighs one copy, a similar group the photos after its first, and any other
// category the sum of its rows.

#include "app/Category.hpp"

#include <cstdint>

class ModuleSizes {
public:
    // The size of one of the module's categories from its rows. Main queue, as the table is.
    static std::int64_t categorySize(std::int64_t moduleIndex, const Category& category);
};
