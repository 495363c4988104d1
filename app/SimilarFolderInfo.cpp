#include "app/SimilarFolderInfo.hpp"

#include "app/SimilarService.hpp"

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
