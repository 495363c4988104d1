/*
 * Finds the names of the applications that can be offered and the existing paths that look like
 * their leftovers. Matching turns an application into one or two search keys, its identifier and
 * its bare name, and tries them on the top level of a fixed list of folders. The passes differ
 * only in the test they give a common directory reader, and their results merge into one set, so a
 * path found twice appears once. No state is kept: each pass reads its folder again. Folders and
 * bundles that cannot be read yield nothing rather than an error.
 */
#include "app/UninstallFolderInfo.hpp"

#include "app/Services.hpp"
#include "app/UninstallService.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"

#include <algorithm>
#include <functional>

namespace {

std::string joined(const std::string& folder, const std::string& component) {
    // Avoids a doubled slash: "/Library/" and "/Library" both give "/Library/Preferences".
    if (!folder.empty() && folder.back() == '/') return folder + component;
    return folder + "/" + component;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The visible top-level entries of a folder that the test takes, as existing paths.
UninstallFolderInfo::MatchSet matching(const std::string& folder,
                                       const std::function<bool(const std::string&)>& takes) {
    UninstallFolderInfo::MatchSet found;
    FileManager& fm = FileManager::defaultManager();
    auto entries = fm.contentsOfDirectory(URL::fileURLWithPath(folder, true), std::vector<URLResourceKey>{},
                                          DirectoryEnumerationOptions::skipsHiddenFiles);
    if (!entries) return found;
    for (const URL& entry : *entries) {
        // The test sees the bare entry name, not its path, so a folder's own name cannot cause a
        // match.
        if (!takes(entry.lastPathComponent())) continue;
        std::string path = Services::handleString(entry.absoluteString());
        // A folder's URL ends in "/"; its row, its clean and the fixed list all name it without.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        // Drops an entry that has vanished since the folder was read, or whose URL did not turn
        // into a usable path.
        if (!path.empty() && fm.fileExists(path)) found.insert(std::move(path));
    }
    return found;
}

} // namespace

std::vector<std::string> UninstallFolderInfo::getLibraryPaths() {
    const std::string local = HostPaths::resolve("/Library");
    const std::string user = joined(HostPaths::homeDirectory(), "Library");
    const std::string support = joined(user, "Application Support");
    std::vector<std::string> paths;
    // Paths are listed whether or not they exist; a missing folder simply matches nothing later.
    // The machine-wide and the account's Library each have their own subfolders, and only some
    // names appear in both.
    for (const char* sub :
         {"Preferences", "LaunchAgents", "LaunchDaemons", "PrivilegedHelperTools", "StartupItems"})
        paths.push_back(joined(local, sub));
    for (const char* sub : {"Preferences", "LaunchAgents", "Saved Application State", "Containers", "WebKit"})
        paths.push_back(joined(user, sub));
    paths.push_back(support);
    // matchAppInfoList knows this folder by its last component, "Shared", and searches it by a
    // looser rule than the others.
    paths.push_back(HostPaths::resolve("/Users/Shared"));
    return paths;
}

// Returns bare names such as "Foo.app", not paths, in the order the directory gives them; callers
// add the folder themselves.
std::vector<std::string> UninstallFolderInfo::getAppPaths() {
    std::vector<std::string> names;
    auto entries = FileManager::defaultManager().contentsOfDirectory(
        URL::fileURLWithPath(HostPaths::resolve(UninstallService::path), true), std::vector<URLResourceKey>{},
        DirectoryEnumerationOptions::skipsHiddenFiles |
            DirectoryEnumerationOptions::skipsSubdirectoryDescendants |
            DirectoryEnumerationOptions::skipsPackageDescendants);
    if (!entries) return names;
    const auto& never = UninstallService::BLACK_LIST();
    for (const URL& entry : *entries) {
        std::string name = entry.lastPathComponent();
        if (name.empty() || !contains(name, ".app")) continue;
        // Compared whole and with letter case, so "Notes.app" is held back while "My Notes.app" is
        // offered.
        if (std::find(never.begin(), never.end(), name) != never.end()) continue;
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> UninstallFolderInfo::getChromeInfoList() {
    static const char* const suffixes[] = {
        "/Library/Preferences/com.google.Chrome.plist",
        "/Library/Preferences/com.google.Keystone.Agent.plist",
        "/Library/Saved Application State/com.google.Chrome.savedState",
        "/Library/Application Support/Google/Chrome",
        "/Library/Caches/com.google.Keystone",
        "/Library/Caches/com.google.Keystone.Agent",
        "/Library/LaunchAgents/com.google.keystone.agent.plist",
        "/Library/Google/Google Chrome Brand.plist",
        "/Library/Google/GoogleSoftwareUpdate",
        "/Library/WebKit/com.google.Chrome",
    };
    // The account's own home, which is not always "/Users/" and the login name.
    std::string home = HostPaths::homeDirectory();
    // The suffixes start with a slash, so the home must not end in one: "/Users/me/" becomes
    // "/Users/me" before they are joined.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    std::vector<std::string> found;
    FileManager& fm = FileManager::defaultManager();
    for (const char* suffix : suffixes) {
        std::string path = home + suffix;
        // Only entries present now are returned, in the order of the list above.
        if (fm.fileExists(path)) found.push_back(std::move(path));
    }
    return found;
}

// Gives the identifier first, then the name, leaving out whichever is empty and a name equal to
// the identifier. "Foo.app" with "com.acme.foo" gives "com.acme.foo" and "Foo".
std::vector<std::string> UninstallFolderInfo::keysFor(const std::string& bundleIdentifier,
                                                      const std::string& appName) {
    std::string nameKey = appName;
    // Searches from the start after each removal until none is left, so "My.app.app" becomes "My".
    for (std::size_t at; (at = nameKey.find(".app")) != std::string::npos;)
        nameKey.erase(at, 4);
    std::vector<std::string> keys;
    if (!bundleIdentifier.empty()) keys.push_back(bundleIdentifier);
    if (!nameKey.empty() && nameKey != bundleIdentifier) keys.push_back(nameKey);
    return keys;
}

UninstallFolderInfo::MatchSet UninstallFolderInfo::matchAppInfoList(const std::string& appPath,
                                                                    const std::string& appName) {
    MatchSet found;
    auto bundle = Bundle::atPath(HostPaths::resolve(appPath + "/" + appName));
    if (!bundle) return found;
    const auto& prefixes = UninstallService::WHITE_LIST();
    const std::vector<std::string> folders = getLibraryPaths();
    // The set takes over the new paths; those it already holds stay behind in the argument and are
    // dropped with it.
    auto add = [&found](MatchSet more) { found.merge(more); };
    for (const std::string& key : keysFor(bundle->bundleIdentifier().value_or(""), appName)) {
        // Repeating a pass adds nothing, so each of the two kinds runs at most once per key.
        const bool dotted = std::any_of(prefixes.begin(), prefixes.end(),
                                        [&](const std::string& p) { return contains(key, p); });
        // False only for a key that holds every one of the texts, so an ordinary identifier gets
        // both passes and a bare name just this one.
        const bool plain = !std::all_of(prefixes.begin(), prefixes.end(),
                                        [&](const std::string& p) { return contains(key, p); });
        for (const std::string& folder : folders) {
            if (dotted) add(matchesForFileName(key, folder, false));
            if (!plain) continue;
            if (URL::fileURLWithPath(folder, true).lastPathComponent() == "Shared") {
                // Here the key may stand anywhere in a name, so a short one would hit unrelated
                // entries; keys below the minimum length skip this folder.
                if (key.size() >= minimumSharedKeyLength) add(extraMatchesForFileName(key, folder));
            } else {
                add(matchesForFileName(key, folder, true));
            }
        }
    }
    return found;
}

// Two tests in one: true takes an entry named exactly as the key, such as a container folder
// "com.acme.app"; false takes names holding the key and a dot.
UninstallFolderInfo::MatchSet UninstallFolderInfo::matchesForFileName(const std::string& fileName,
                                                                      const std::string& path,
                                                                      bool equalORContain) {
    if (fileName.empty()) return {};
    if (equalORContain) return matching(path, [&](const std::string& name) { return name == fileName; });
    // The added dot ends the key at a whole part: "com.acme.app." is found in "com.acme.app.plist"
    // but not in "com.acme.apple.plist".
    const std::string dotted = fileName + ".";
    return matching(path, [&](const std::string& name) { return contains(name, dotted); });
}

UninstallFolderInfo::MatchSet UninstallFolderInfo::extraMatchesForFileName(const std::string& fileName,
                                                                           const std::string& path) {
    // An empty text is found in every name, so without this check the whole folder would be
    // returned.
    if (fileName.empty()) return {};
    return matching(path, [&](const std::string& name) { return contains(name, fileName); });
}
