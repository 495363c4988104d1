#include "app/ModuleSizes.hpp"

#include "app/DuplicateService.hpp"
#include "app/FolderInfo.hpp"
#include "app/SimilarService.hpp"

std::int64_t ModuleSizes::categorySize(std::int64_t moduleIndex, const Category& category) {
    const auto& rows = category.files;
    if (moduleIndex == DuplicateService::moduleIndex) return rows.empty() ? 0 : rows.front()->size;
    std::int64_t sum = 0;
    const std::size_t first = moduleIndex == SimilarService::moduleIndex ? 1 : 0;
    for (std::size_t i = first; i < rows.size(); ++i)
        sum += rows[i]->size;
    return sum;
}

