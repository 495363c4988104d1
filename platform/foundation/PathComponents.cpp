/*
 * Splits and compares paths purely by their slashes.
 */
#include "platform/foundation/PathComponents.hpp"

namespace PathComponents {

std::string parentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string lastName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // A path ending in "/" gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool liesInside(std::string_view path, std::string_view folder) {
    if (folder.empty() || path.size() <= folder.size() || !path.starts_with(folder)) return false;
    // The next character must be a slash, or "/a/bc" would count as inside "/a/b".
    return folder == "/" || path[folder.size()] == '/';
}

bool isOrLiesInside(std::string_view path, std::string_view folder) {
    // An empty folder matches nothing, not even an empty path.
    return (!folder.empty() && path == folder) || liesInside(path, folder);
}

} // namespace PathComponents
