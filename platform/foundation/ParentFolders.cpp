/*
 * Splits off an item's name and returns its open folder, reusing the one kept from the last call
 * when the folder's text is the same.
 */
#include "platform/foundation/ParentFolders.hpp"

const FolderDescriptor* ParentFolders::folderOf(const std::string& path, std::string& name,
                                                std::error_code& error) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const std::size_t slash = end > 1 ? path.rfind('/', end - 1) : std::string::npos;
    if (folder_.valid() && slash != std::string::npos && slash > 0 && slash + 1 < end &&
        path.compare(0, slash, path_) == 0 && path_.size() == slash) {
        name.assign(path, slash + 1, end - slash - 1);
        // These names do not stand for an item in the kept folder, so openParent decides on them.
        if (name != "." && name != "..") {
            error.clear();
            return &folder_;
        }
    }
    FolderDescriptor folder;
    error = FolderDescriptor::openParent(path, folder, name);
    if (error) return nullptr;
    // Replaced only on success, so a failure leaves the earlier folder in use.
    folder_ = std::move(folder);
    path_.assign(path, 0, slash == 0 ? 1 : slash);
    return &folder_;
}
