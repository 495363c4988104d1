#pragma once
// An item removed and a new one made under its name, the way a file system hands the freed inode
// number out again: candidates are made beside the name until one has the old item's number (or
// a few dozen have been tried), and that one (else the first) is renamed into its place.

#include <filesystem>
#include <functional>

// Removes `item` (a folder with everything in it) and makes the new one with `make`, given the
// path to make it at. Gives whether the new item took the old one's inode number.
bool remakeItem(const std::filesystem::path& item,
                const std::function<void(const std::filesystem::path&)>& make);
