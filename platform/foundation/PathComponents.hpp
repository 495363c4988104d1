#pragma once
// A path's folder and name as text: no file is looked at, no link followed.

#include <string>
#include <string_view>

namespace PathComponents {

// What comes before the last "/": the folder the item lies in; "/" when that is nothing (an item
// directly in "/", or a bare name).
std::string parentFolder(const std::string& path);
// What comes after the last "/": the item's own name; the whole text when there is no "/".
std::string lastName(const std::string& path);

// The path without the "/" at its end, or those at its end ("/" stays "/").
std::string withoutTrailingSlashes(std::string path);

// Whether the item at `path` lies inside the folder at `folder`, at any depth: both plain paths
// without a "/" at the end ("/" for the top). A folder is not inside itself.
bool liesInside(std::string_view path, std::string_view folder);
// Whether `path` is `folder` or lies inside it.
bool isOrLiesInside(std::string_view path, std::string_view folder);

} // namespace PathComponents
