/*
 * Maps paths that begin at "/" onto a root directory of the host and decides which of them can be
 * listed, opened or picked. Typed text is first made into an absolute path and then goes through
 * checked(), which resolves dots, refuses links part by part and compares the resolved item with
 * the resolved root. hostPath(), isFolder() and takes() make no such check, so callers pass them
 * paths that were checked or built from the folder shown. Among these methods only showFolder()
 * changes that folder, and only when it succeeds.
 */
#include "platform/appkit/RootedPanelModel.hpp"

#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/OutsideFolderSentence.hpp"
#include "platform/foundation/PathComponents.hpp"
#include "platform/foundation/URL.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// Empty parts are dropped, so "//a/b/" gives "a" and "b", and "/" gives nothing.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        // Without a further slash, find() returns npos; the min turns that into the end of the
        // text, so the last part is taken and the loop then ends.
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

// The Mac path with "." and ".." taken out; nothing when ".." climbs above "/".
std::optional<std::string> plain(const std::string& macPath) {
    // Works on the text alone, without looking at the disk: "/a/./b/../c" becomes "/a/c", while
    // "/../a" gives nothing.
    std::vector<std::string> kept;
    for (std::string& part : components(macPath)) {
        if (part == ".") continue;
        if (part == "..") {
            if (kept.empty()) return std::nullopt;
            kept.pop_back();
            continue;
        }
        kept.push_back(std::move(part));
    }
    std::string out;
    for (const std::string& part : kept)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// The root already ends in a slash, so adding another would give "//name".
std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// "scheme://" at the start of a text: an address rather than a path.
bool isAddress(const std::string& text) {
    const std::size_t colon = text.find("://");
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Replaces the first "%@" only; a pattern without one comes back unchanged.
std::string filled(std::string pattern, const std::string& path) {
    if (const auto at = pattern.find("%@"); at != std::string::npos) pattern.replace(at, 2, path);
    return pattern;
}

} // namespace

// root_ is kept for building host paths and realRoot_ for comparing with resolved ones. A root
// that cannot be resolved stands for itself, and a home that climbs above "/" becomes "/".
RootedPanelModel::RootedPanelModel(const OpenPanel& settings, std::string root, std::string home)
    : settings_(settings), root_(std::move(root)),
      realRoot_(FileManager::defaultManager().resolvingSymlinksInPath(root_).value_or(root_)),
      home_(plain(home).value_or("/")) {}

std::string RootedPanelModel::hostPath(const std::string& macPath) const {
    // With a root of "/srv/mac", "/Users" becomes "/srv/mac/Users", and "/" becomes the root
    // without a trailing slash.
    return macPath == "/" ? root_ : root_ + macPath;
}

std::string RootedPanelModel::startFolder() const {
    std::string given;
    if (auto url = URL::string(settings_.directoryURL); url && url->isFileURL()) {
        given = url->path();
        // The folder may be given as a host path, under either spelling of the root. With the root
        // "/srv/mac", "/srv/mac/Users" becomes "/Users"; a path outside both is taken as a Mac
        // path as it stands.
        for (const std::string& root : {root_, realRoot_}) {
            if (PathComponents::isOrLiesInside(given, root)) {
                given = given.size() == root.size() ? "/" : given.substr(root.size());
                break;
            }
        }
    }
    // A given folder that is refused or is no folder is passed over silently for the home, and
    // that for "/".
    for (const std::string& candidate : {given, home_}) {
        if (candidate.empty()) continue;
        const Named named = checked(candidate);
        if (named.refusal == Refusal::none && isFolder(named.path)) return named.path;
    }
    return "/";
}

bool RootedPanelModel::showFolder(const std::string& macPath) {
    const Named named = checked(macPath);
    if (named.refusal != Refusal::none || !isFolder(named.path)) return false;
    folder_ = named.path;
    return true;
}

std::vector<RootedPanelModel::Entry> RootedPanelModel::entries() const {
    std::vector<Entry> out;
    FileManager& fm = FileManager::defaultManager();
    const auto names = fm.contentsOfDirectory(hostPath(folder_));
    // A folder that cannot be read shows as empty.
    if (!names) return out;
    for (const std::string& name : *names) {
        if (!settings_.showsHiddenFiles && !name.empty() && name.front() == '.') continue;
        const std::string path = joined(folder_, name);
        const bool folder = isFolder(path);
        // A link to a file has no place where only folders are chosen, as a file has not.
        if (!folder && !settings_.canChooseFiles) continue;
        // The link test comes first, so a link to a folder is listed as a link and not as a
        // folder.
        const Kind kind = fm.isSymbolicLink(hostPath(path)) ? Kind::link : folder ? Kind::folder : Kind::file;
        out.push_back({name, path, kind});
    }
    return out;
}

std::optional<std::string> RootedPanelModel::enclosingFolder() const {
    if (folder_ == "/") return std::nullopt;
    const std::size_t slash = folder_.rfind('/');
    // "/a/b" gives "/a", and "/a" gives "/", where the substring alone would be empty.
    return slash == 0 ? "/" : folder_.substr(0, slash);
}

std::vector<RootedPanelModel::Place> RootedPanelModel::places() const {
    const OpenPanelWords& w = settings_.words;
    std::vector<Place> candidates = {{"/", "/"}};
    // The home is shown under its last part, "guest" for "/Users/guest"; a home of "/" would only
    // repeat the first place.
    if (home_ != "/") candidates.push_back({home_.substr(home_.rfind('/') + 1), home_});
    for (const auto& [name, folder] :
         {std::pair{w.desktop, "Desktop"}, std::pair{w.documents, "Documents"},
          std::pair{w.downloads, "Downloads"}, std::pair{w.pictures, "Pictures"}})
        candidates.push_back({name, joined(home_, folder)});
    candidates.push_back({w.applications, "/Applications"});
    std::vector<Place> out;
    for (Place& place : candidates) {
        // Places that are missing, are links or are not folders are left out without a message.
        const Named named = checked(place.path);
        if (named.refusal == Refusal::none && isFolder(named.path)) out.push_back(std::move(place));
    }
    return out;
}

RootedPanelModel::Named RootedPanelModel::typed(const std::string& text) const {
    if (text.empty()) return checked(folder_);
    std::string path;
    if (text.rfind("file://", 0) == 0) {
        // file:///path or file://localhost/path; the path percent-decoded.
        const std::string rest = text.substr(7);
        const std::size_t slash = rest.find('/');
        const std::string host = rest.substr(0, slash);
        if (slash == std::string::npos || (!host.empty() && host != "localhost"))
            return {text, Refusal::notAPath};
        path = URL::percentDecode(rest.substr(slash));
    } else if (isAddress(text)) {
        return {text, Refusal::notAPath};
    } else if (text.front() == '~') {
        // "~" is the home, "~name" the home of that user as a Mac keeps it.
        const std::size_t slash = text.find('/');
        // For "~guest/Music" the slash is at 6, so the user is "guest", the rest "/Music" and the
        // path "/Users/guest/Music".
        const std::string user = text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        const std::string rest = slash == std::string::npos ? "" : text.substr(slash);
        path = (user.empty() ? home_ : "/Users/" + user) + rest;
    } else if (text.front() == '/') {
        path = text;
    } else {
        // Other text is relative to the folder shown; checked() then resolves any ".." in it.
        path = joined(folder_, text);
    }
    return checked(path);
}

// Walks down from the root and stops at the first obstacle. A link is reported by the path of the
// link itself, a missing item by the whole path asked for. For "/" there are no parts to walk, and
// only the final comparison applies.
RootedPanelModel::Named RootedPanelModel::checked(const std::string& macPath) const {
    const std::optional<std::string> made = plain(macPath);
    if (!made) return {macPath, Refusal::outside};
    FileManager& fm = FileManager::defaultManager();
    std::string on;
    for (const std::string& part : components(*made)) {
        on += "/" + part;
        const std::string host = hostPath(on);
        // Tested before existence, so a link whose target is gone is reported as a link and not as
        // missing.
        if (fm.isSymbolicLink(host)) return {on, Refusal::link};
        if (!fm.itemExists(host)) return {*made, Refusal::missing};
    }
    // An item swapped for a link since the walk above: what lies outside now is refused.
    const auto real = fm.resolvingSymlinksInPath(hostPath(*made));
    if (!real) return {*made, Refusal::missing};
    // Compared with the resolved root, because the item's path is resolved too; against root_ a
    // root reached through a link would have everything in it refused.
    if (!PathComponents::isOrLiesInside(*real, realRoot_)) return {*made, Refusal::outside};
    return {*made, Refusal::none};
}

bool RootedPanelModel::isFolder(const std::string& macPath) const {
    bool isDirectory = false;
    return FileManager::defaultManager().fileExists(hostPath(macPath), isDirectory) && isDirectory;
}

bool RootedPanelModel::takes(const std::string& macPath) const {
    // Whatever is not a folder counts as a file here, even a path that does not exist, so callers
    // run checked() first.
    return isFolder(macPath) ? settings_.canChooseDirectories : settings_.canChooseFiles;
}

std::string RootedPanelModel::refusalText(const Named& named) const {
    const OpenPanelWords& w = settings_.words;
    switch (named.refusal) {
    case Refusal::outside:
        return settings_.outsideRootMessage.empty() ? OutsideFolderSentence::text("/")
                                                    : settings_.outsideRootMessage;
    case Refusal::link:
        return filled(w.isALink, named.path);
    case Refusal::missing:
        return filled(w.notFound, named.path);
    case Refusal::notAPath:
        return filled(w.notAPath, named.path);
    case Refusal::none:
        break;
    }
    return "";
}
