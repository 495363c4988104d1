/*
 * Decides by path text alone whether a clean must leave an item. The constructor stores the
 * protected folders as whole paths, and refuses() brings an item's path to the same form before
 * comparing, so both sides must come out of the same rules. isPlain() spares paths already in that
 * form the rebuilding.
 */
#include "app/CleanGuard.hpp"

#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/PathComponents.hpp"

namespace {

// A plain path needs no making whole: absolute, no empty, "." or ".." component, no "/" at the end.
bool isPlain(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    if (path.size() == 1) return true;
    if (path.back() == '/') return false;
    for (std::size_t at = 1; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view c = path.substr(at, end - at);
        if (c.empty() || c == "." || c == "..") return false;
        at = end + 1;
    }
    return true;
}

} // namespace

CleanGuard::CleanGuard() {
    const std::string root = HostPaths::root();
    for (const std::string& path : {HostPaths::homeDirectory(), root.empty() ? std::string("/") : root}) {
        std::string whole = wholePath(path);
        if (!whole.empty()) kept_.push_back(std::move(whole));
    }
}

bool CleanGuard::refuses(std::string_view path) const {
    // Declared out here because `path` may become a view of it and is read until the end.
    std::string made;
    if (!isPlain(path)) {
        made = wholePath(path);
        if (made.empty()) return true;
        path = made;
    }
    if (path == "/") return true;
    // The kept folder comes first: with /home/u kept, /home is refused but /home/u/x is not.
    for (const std::string& kept : kept_)
        if (PathComponents::isOrLiesInside(kept, path)) return true;
    return false;
}

std::string CleanGuard::wholePath(std::string_view path) {
    if (path.empty() || path.front() != '/') return {};
    std::vector<std::string_view> parts;
    for (std::size_t at = 0; at < path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view c = path.substr(at, end - at);
        if (c == "..") {
            // At the top ".." has nothing to take back, so /../a/./b//../c/ gives /a/c.
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        at = end + 1;
    }
    std::string whole;
    for (std::string_view c : parts) {
        whole.push_back('/');
        whole.append(c);
    }
    return whole.empty() ? std::string("/") : whole;
}
