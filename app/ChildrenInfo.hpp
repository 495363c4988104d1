#pragma once
// The result of listing a folder: the nodes in listing order and the byte total the listing
// computed.

#include <cstdint>
#include <memory>
#include <vector>

class FolderInfo;

struct ChildrenInfo {
    std::vector<std::shared_ptr<FolderInfo>> children;
    std::int64_t totalSize = 0;
};
