/*
 * Sums bytes at two levels: a category's size comes from its rows, while a module's total adds the
 * sizes already stored in its categories, so those must be current before a total is asked for.
 */
#include "app/ModuleSizes.hpp"

#include "app/AppModuleService.hpp"
#include "app/Duplicate/DuplicateService.hpp"
#include "app/FolderInfo.hpp"
#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"
#include "app/Similar/SimilarService.hpp"

std::int64_t ModuleSizes::categorySize(std::int64_t moduleIndex, const Category& category) {
    const auto& rows = category.files;
    if (moduleIndex == DuplicateService::moduleIndex) return rows.empty() ? 0 : rows.front()->size;
    std::int64_t sum = 0;
    // The first row of a similar group is not counted: rows of 5, 4 and 3 bytes give 7, and a
    // group of one or none gives 0.
    const std::size_t first = moduleIndex == SimilarService::moduleIndex ? 1 : 0;
    for (std::size_t i = first; i < rows.size(); ++i)
        sum += rows[i]->size;
    return sum;
}

std::int64_t ModuleSizes::totalSize(std::int64_t moduleIndex) {
    if (moduleIndex == LargeAndOldFileService::moduleIndex) return LargeAndOldFileService::totalSize();
    if (moduleIndex == SimilarService::moduleIndex) return SimilarService::totalSize();
    const auto& modules = AppModuleService::appModules();
    if (moduleIndex < 0 || moduleIndex >= static_cast<std::int64_t>(modules.size())) return 0;
    std::int64_t sum = 0;
    if (const auto& categories = modules[static_cast<std::size_t>(moduleIndex)].categories)
        for (const Category& category : *categories)
            sum += category.size;
    return sum;
}
