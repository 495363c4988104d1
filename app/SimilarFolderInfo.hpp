#pragma once
// The similar-image finder's nodes: plain FolderInfo rows. The class only holds the placeholder
// group a scan publishes when it finds no similar photos and a reader of hashes kept as property
// list arrays; it is never instantiated.

#include "app/Category.hpp"
#include "app/FolderInfo.hpp"

#include <cstdint>
#include <vector>

class PropertyList;

class SimilarFolderInfo : public FolderInfo {
public:
    SimilarFolderInfo() = delete;

    // A new placeholder group "No File" with its one row "Not the same file", whose URL names no
    // file. Nothing of it can be ticked.
    static Category emptyCategory();
    // The placeholder tests of the group, its row and a list that holds it.
    static bool isPlaceholder(const Category& group);
    static bool isPlaceholder(const FolderInfo& row);
    static bool isPlaceholderList(const std::vector<Category>& groups);
    // The numbers of an array value, in order, as integers (a real cut toward zero). Nothing for
    // a value that is no array of numbers.
    static std::vector<std::int64_t> getOsxBlock(const PropertyList& value);
};
