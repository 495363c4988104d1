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
    c.files.push_back(std::make_shared<FolderInfo>(
        0, SimilarService::emptyFileName, ImageHandle::named(SimilarService::defaultIcon), 0, ColorState(),
        false, Date::now(), URL::fileURLWithPath("", false)));
    return c;
}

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
