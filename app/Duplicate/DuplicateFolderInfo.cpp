#include "app/Duplicate/DuplicateFolderInfo.hpp"

#include "app/Duplicate/DuplicateService.hpp"

Category DuplicateFolderInfo::emptyCategory() {
    Category c;
    c.title = DuplicateService::emptyCateName;
    c.image = DuplicateService::defaultIcon;
    c.size = 0;
    c.description = DuplicateService::emptyCateDesc;
    c.url = FolderUrl("");
    c.type = DuplicateService::emptyCateType;
    c.state = 0;
    // The row keeps the URL that names no file: a file URL of the empty path would stand for the
    // folder the application was started from.
    c.files.push_back(std::make_shared<FolderInfo>(0, DuplicateService::emptyFileName,
                                                   ImageHandle::named(DuplicateService::defaultIcon), 0,
                                                   ColorState(), false, Date::now()));
    return c;
}
