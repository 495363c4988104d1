#pragma once
// One scan target of a category: a URL string (as a rule a "file://" URL), how it is to be listed
// and the tick state its nodes get. The URL is not changed once the record is made.

#include <cstdint>
#include <string>

struct FolderUrl {
    explicit FolderUrl(std::string url) : url(std::move(url)) {}
    FolderUrl(std::string url, std::string type, std::int64_t checked)
        : url(std::move(url)), type(std::move(type)), checked(checked) {}

    // The same target with a fixed location of the Mac ("file:///Library/Caches/") as the folder
    // that stands for it on this host; the module table keeps the Mac's form, only listings use
    // this one. A URL already below the host root is returned as it is.
    FolderUrl onHost() const;

    std::string url;
    // "Folder", "Children" or "File"; see FolderInfo::folderInfoList.
    std::string type = "Folder";
    // 0 off, 1 on, -1 mixed.
    std::int64_t checked = 0;
};
