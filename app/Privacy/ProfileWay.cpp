/*
 * Records the chain of folders leading to a browser's profile and later tests whether that chain
 * is unchanged. A read stores its chain under the browser's name through take, and holds looks it
 * up and compares it with the disk again. The stored chains are shared by all threads under one
 * mutex, which is held only for the map access and not for the file lookups.
 */
#include "app/Privacy/ProfileWay.hpp"

#include "app/FolderInfo.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/PathComponents.hpp"

#include <map>
#include <mutex>

namespace {

std::mutex waysMutex;
std::map<std::string, ProfileWay> ways; // under waysMutex

// Gives nothing when the values can't be read or the item is not a folder, which makes the whole
// way empty in of.
std::optional<ItemStamp> folderStamp(const std::string& path) {
    const auto values = URL::fileURLWithPath(path, true).resourceValues(FolderInfo::listingKeys());
    if (!values) return std::nullopt;
    ItemStamp stamp = ItemStamp::ofValues(*values);
    if (stamp.type != ItemStamp::Type::folder) return std::nullopt;
    return stamp;
}

// The folder a name on the way leads to: the name's own folder, or for a link, the folder at the
// end of it.
std::optional<std::string> ledTo(const std::string& path, bool link) {
    if (!link) return path;
    return FileManager::defaultManager().resolvingSymlinksInPath(path);
}

} // namespace

ProfileWay ProfileWay::of(const std::string& profile) {
    const std::string user =
        PathComponents::withoutTrailingSlashes(HostPaths::resolve("/Users/" + NSUserName()));
    const std::string folder = PathComponents::withoutTrailingSlashes(profile);
    ProfileWay way;
    if (folder.empty() || folder.front() != '/') return way;
    // A profile kept elsewhere (on another disk, say) is checked alone: the folders above it are
    // the system's.
    const bool inUserFolder = PathComponents::liesInside(folder, user);
    std::vector<std::string> paths{inUserFolder ? user : folder};
    std::string step = user;
    // Builds one path per folder: with user "/u/a" and folder "/u/a/b/c" the list is "/u/a",
    // "/u/a/b", "/u/a/b/c". Doubled slashes give empty names, which are skipped.
    for (std::size_t at = user.size() + 1; inUserFolder && at < folder.size();) {
        std::size_t end = folder.find('/', at);
        if (end == std::string::npos) end = folder.size();
        const std::string name = folder.substr(at, end - at);
        at = end + 1;
        if (name.empty()) continue;
        if (name == "." || name == "..") return way;
        step += "/" + name;
        paths.push_back(step);
    }
    const FileManager& files = FileManager::defaultManager();
    for (const std::string& path : paths) {
        const bool link = files.isSymbolicLink(path);
        const std::optional<std::string> folder = ledTo(path, link);
        std::optional<ItemStamp> stamp = folder ? folderStamp(*folder) : std::nullopt;
        // One step that fails drops those already gathered, so a partial way is never kept.
        if (!stamp) return ProfileWay();
        way.steps_.push_back({path, link, *stamp});
    }
    return way;
}

void ProfileWay::take(const std::string& browser, const std::string& profile) {
    ProfileWay way = of(profile);
    std::lock_guard lock(waysMutex);
    // An empty way replaces an older one too, so holds then answers false.
    ways[browser] = std::move(way);
}

bool ProfileWay::holds(const std::string& browser) {
    ProfileWay way;
    {
        std::lock_guard lock(waysMutex);
        auto it = ways.find(browser);
        if (it == ways.end()) return false;
        way = it->second;
    }
    return way.stands();
}

bool ProfileWay::stands() const {
    // Without this test an empty way would pass the loop below and count as unchanged.
    if (steps_.empty()) return false;
    const FileManager& files = FileManager::defaultManager();
    for (const Step& step : steps_) {
        if (files.isSymbolicLink(step.path) != step.link) return false;
        const std::optional<std::string> folder = ledTo(step.path, step.link);
        if (!folder || files.checkListedItem(*folder, step.folder)) return false;
    }
    return true;
}
