#pragma once
// The duplicate finder's nodes: plain FolderInfo rows. The class only holds the placeholder group
// that the screens show when a kind has no duplicates; it is never instantiated.

#include "app/Category.hpp"
#include "app/FolderInfo.hpp"

class DuplicateFolderInfo : public FolderInfo {
public:
    DuplicateFolderInfo() = delete;

    // A new placeholder group "No File" with its one row "Not the same file". Never stored in
    // the module table: recognised by its texts.
    static Category emptyCategory();
};
