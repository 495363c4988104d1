#pragma once
// The result of listing a folder: the nodes in listing order, the byte total the listing
// computed and, for a listing of every entry, how many entries lie below the folder at every depth.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class FolderInfo;

struct ChildrenInfo {
    std::vector<std::shared_ptr<FolderInfo>> children;
    std::int64_t totalSize = 0;
    std::optional<std::int64_t> entries;
};
