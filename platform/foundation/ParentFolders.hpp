#pragma once
// The folders holding the items of a list, each opened as FolderDescriptor opens it. The folder
// of the previous item stays open, so a run of items in one folder walks its path once; since
// the open folder is the one that was checked, a rename or a link put in its place meanwhile
// does not change where the later items are looked for.

#include "platform/foundation/FolderDescriptor.hpp"

#include <string>
#include <system_error>

class ParentFolders {
public:
    // The open folder that holds the item at an absolute path, and the item's name; nothing, with
    // the error, when the folder cannot be opened (see FolderDescriptor::openParent).
    const FolderDescriptor* folderOf(const std::string& path, std::string& name, std::error_code& error);

private:
    std::string path_;
    FolderDescriptor folder_;
};
