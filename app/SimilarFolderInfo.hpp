#pragma once
// The similar-image finder's nodes: plain FolderInfo rows. The class only holds the placeholder
// group a scan publishes when it finds no similar photos; it is never instantiated.

#include "app/Category.hpp"
#include "app/FolderInfo.hpp"

class SimilarFolderInfo : public FolderInfo {
public:
    SimilarFolderInfo() = delete;

    // A new placeholder group "No File" with its one row "Not the same file".
    static Category emptyCategory();
};
