#pragma once
// One category of a module: its texts, where a scan looks, its check mark and, after a scan, the
// rows found. A copy is independent of its source except for the rows, which are shared nodes.

#include "app/FolderUrl.hpp"
#include "platform/foundation/ImageHandle.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FolderInfo;

struct Category {
    std::string title;
    std::string image;
    std::int64_t size = 0;
    std::string description;
    FolderUrl url{""};
    std::vector<FolderUrl> urls;
    std::string type = "Folder";
    std::vector<std::shared_ptr<FolderInfo>> files;
    std::int64_t state = 0;
    // A picture made at run time (an application's icon, a photo) shown instead of `image`.
    std::optional<ImageHandle> realImage;
    // The category's position in the list it was appended to, given by the finders that build
    // result categories.
    std::optional<std::int64_t> finder;
    // What the category's row says in place of its description: why a clean left it.
    std::optional<std::string> note;
};
