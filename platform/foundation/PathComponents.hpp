#pragma once
// A path's folder and name as text: no file is looked at, no link followed.

#include <string>

namespace PathComponents {

// What comes before the last "/": the folder the item lies in; "/" when that is nothing (an item
// directly in "/", or a bare name).
std::string parentFolder(const std::string& path);
// What comes after the last "/": the item's own name; the whole text when there is no "/".
std::string lastName(const std::string& path);

} // namespace PathComponents
