/*
 * Makes the one-row group that stands for an empty result and recognises it again by its texts, as
 * no flag marks it. The tests compare with the same SimilarService constants that emptyCategory
 * writes, so the two sides must change together. Reading integers from a property list array is
 * separate from this.
 */
#include "app/SimilarFolderInfo.hpp"

#include "app/SimilarService.hpp"
#include "platform/foundation/PropertyList.hpp"

#include <cmath>

Category SimilarFolderInfo::emptyCategory() {
    Category c;
    c.title = SimilarService::emptyCateName;
    c.image = SimilarService::defaultIcon;
    c.size = 0;
    c.description = SimilarService::emptyCateDesc;
    c.url = FolderUrl("");
    c.type = SimilarService::emptyCateType;
    c.state = 0;
    c.finder = 0;
    // The row keeps the URL that names no file: a file URL of the empty path would stand for the
    // folder the application was started from.
    c.files.push_back(std::make_shared<FolderInfo>(0, SimilarService::emptyFileName,
                                                   ImageHandle::named(SimilarService::defaultIcon), 0,
                                                   ColorState(), false, Date::now()));
    return c;
}

bool SimilarFolderInfo::isPlaceholder(const Category& group) {
    return group.title == SimilarService::emptyCateName && group.description == SimilarService::emptyCateDesc;
}

// The size is tested too, so a real file that bears this name is taken for the placeholder only if
// its size is 0.
bool SimilarFolderInfo::isPlaceholder(const FolderInfo& row) {
    return row.size == 0 && row.name == SimilarService::emptyFileName;
}

// Only the first row of the first group is looked at; the emptiness tests must come first, because
// front() needs an element.
bool SimilarFolderInfo::isPlaceholderList(const std::vector<Category>& groups) {
    return !groups.empty() && !groups.front().files.empty() &&
           groups.front().files.front()->name == SimilarService::emptyFileName;
}

// All or nothing: 3, 2.9 and -2.9 give 3, 2 and -2, but one string or NaN among them discards the
// numbers already read.
std::vector<std::int64_t> SimilarFolderInfo::getOsxBlock(const PropertyList& value) {
    const PropertyList::Array* array = value.arrayValue();
    if (!array) return {};
    std::vector<std::int64_t> numbers;
    numbers.reserve(array->size());
    for (const PropertyList& element : *array) {
        if (const std::optional<std::int64_t> n = element.intValue())
            numbers.push_back(*n);
        else if (const std::optional<double> r = element.realValue(); r && std::isfinite(*r))
            numbers.push_back(static_cast<std::int64_t>(std::trunc(*r)));
        else
            return {};
    }
    return numbers;
}
