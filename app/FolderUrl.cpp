/*
 * Maps a target's file URL to its place below the host root, or hands back an unchanged copy when
 * there is nothing to map.
 */
#include "app/FolderUrl.hpp"

#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/PathComponents.hpp"
#include "platform/foundation/URL.hpp"

#include <optional>

FolderUrl FolderUrl::onHost() const {
    const std::string root = HostPaths::root();
    if (root.empty()) return *this;
    std::optional<URL> parsed = URL::string(url);
    if (!parsed || !parsed->isFileURL()) return *this;
    const std::string path = parsed->path();
    // Keeps a location that is already mapped from being resolved twice.
    if (PathComponents::isOrLiesInside(path, root)) return *this;
    return FolderUrl(
        URL::fileURLWithPath(HostPaths::resolve(path), parsed->hasDirectoryPath()).absoluteString(), type,
        checked);
}
