#include "app/Uninstall/UninstallFolderInfo.hpp"

#include "app/Services.hpp"
#include "app/Uninstall/UninstallService.hpp"
#include "platform/foundation/AsciiCase.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace {

std::string joined(const std::string& folder, const std::string& component) {
    if (!folder.empty() && folder.back() == '/') return folder + component;
    return folder + "/" + component;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Which of the two passes a key takes: the dotted one for an identifier-like key, the plain one
// (exact names) unless the key holds every prefix. The shared folder takes neither: see below.
struct Passes {
    bool dotted = false;
    bool plain = false;
};

Passes passesFor(const std::string& key) {
    const auto& prefixes = UninstallService::WHITE_LIST();
    auto holds = [&](const std::string& p) { return contains(key, p); };
    return {std::any_of(prefixes.begin(), prefixes.end(), holds),
            !std::all_of(prefixes.begin(), prefixes.end(), holds)};
}

bool isSharedFolder(const std::string& folder) {
    return URL::fileURLWithPath(folder, true).lastPathComponent() == "Shared";
}

} // namespace

std::vector<std::string> UninstallFolderInfo::getLibraryPaths() {
    const std::string local = HostPaths::resolve("/Library");
    const std::string user = joined(HostPaths::homeDirectory(), "Library");
    const std::string support = joined(user, "Application Support");
    std::vector<std::string> paths;
    for (const char* sub :
         {"Preferences", "LaunchAgents", "LaunchDaemons", "PrivilegedHelperTools", "StartupItems"})
        paths.push_back(joined(local, sub));
    for (const char* sub : {"Preferences", "LaunchAgents", "Saved Application State", "Containers", "WebKit"})
        paths.push_back(joined(user, sub));
    paths.push_back(support);
    paths.push_back(HostPaths::resolve("/Users/Shared"));
    return paths;
}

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
        if (std::find(never.begin(), never.end(), name) != never.end()) continue;
        names.push_back(std::move(name));
    }
    return names;
}

void UninstallFolderInfo::otherInstalledApplications(InstalledApplications& into) {
    const std::vector<std::string> offered = getAppPaths();
    const std::string applications = HostPaths::resolve(UninstallService::path);
    FileManager& fm = FileManager::defaultManager();
    // A folder is walked once, however many paths lead to it. One a link leads to (a package
    // manager's folder of links) is looked at only at its top: the link may lead anywhere.
    struct Walk {
        std::string folder;
        bool linked = false;
    };
    std::set<std::pair<std::uint64_t, std::uint64_t>> walked;
    std::vector<Walk> folders = {{applications}, {joined(HostPaths::homeDirectory(), "Applications")}};
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const std::string folder = folders[f].folder;
        const bool linked = folders[f].linked;
        const auto stamp = fm.stampOfItem(folder);
        if (!stamp || !walked.insert({stamp->device, stamp->inode}).second) continue;
        // A bundle's own contents are the bundle's: applications inside one (its helpers and
        // login items) claim for it, not beside it.
        auto walk = fm.enumerator(URL::fileURLWithPath(folder, true), std::vector<URLResourceKey>{},
                                  DirectoryEnumerationOptions::skipsHiddenFiles |
                                      DirectoryEnumerationOptions::skipsPackageDescendants |
                                      (linked ? DirectoryEnumerationOptions::skipsSubdirectoryDescendants
                                              : DirectoryEnumerationOptions::none));
        if (!walk) continue;
        while (std::optional<URL> entry = walk->nextObject()) {
            const std::string name = entry->lastPathComponent();
            if (folder == applications && walk->level() == 1 &&
                std::find(offered.begin(), offered.end(), name) != offered.end())
                continue;
            const std::string path = Services::handleString(entry->absoluteString());
            if (entry->hasDirectoryPath()) {
                if (name.ends_with(".app")) into.add(path);
                continue;
            }
            // Package managers link their applications into these folders, one by one or a
            // folder of them: a link claims for the bundle it leads to, as that bundle would.
            if (!fm.isSymbolicLink(path)) continue;
            const auto target = fm.resolvingSymlinksInPath(path);
            bool isDirectory = false;
            if (!target || !fm.fileExists(*target, isDirectory) || !isDirectory) continue;
            if (name.ends_with(".app") || target->ends_with(".app"))
                into.add(*target);
            else if (!linked)
                folders.push_back({*target, true});
        }
    }
}

std::set<std::string>
UninstallFolderInfo::sharedIdentifiers(const std::vector<InstalledApplications::Application>& apps) {
    std::map<std::string, std::set<std::string>> owners;
    for (const auto& app : apps)
        if (!app.identifier.empty()) owners[AsciiCase::lowered(app.identifier)].insert(app.claimant());
    std::set<std::string> shared;
    for (const auto& [identifier, those] : owners)
        if (those.size() > 1) shared.insert(identifier);
    return shared;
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
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    std::vector<std::string> found;
    FileManager& fm = FileManager::defaultManager();
    for (const char* suffix : suffixes) {
        std::string path = home + suffix;
        if (fm.fileExists(path)) found.push_back(std::move(path));
    }
    return found;
}

std::vector<std::string> UninstallFolderInfo::keysFor(const std::string& bundleIdentifier,
                                                      const std::string& appName) {
    std::string nameKey = appName;
    for (std::size_t at; (at = nameKey.find(".app")) != std::string::npos;)
        nameKey.erase(at, 4);
    std::vector<std::string> keys;
    if (!bundleIdentifier.empty()) keys.push_back(bundleIdentifier);
    if (!nameKey.empty() && nameKey != bundleIdentifier) keys.push_back(nameKey);
    return keys;
}

UninstallFolderListing
UninstallFolderInfo::libraryListing(const std::vector<InstalledApplications::Application>& apps) {
    UninstallFolderListing listing = libraryListing();
    claimFor(listing, apps);
    return listing;
}

UninstallFolderListing UninstallFolderInfo::libraryListing() {
    return UninstallFolderListing(getLibraryPaths());
}

void UninstallFolderInfo::claimFor(UninstallFolderListing& listing,
                                   const std::vector<InstalledApplications::Application>& apps) {
    // A bundle inside an application goes by its identifier alone, and claims only where a name
    // holds it; a scan meets thousands of them, most with no data of their own.
    auto inner = [](const InstalledApplications::Application& app) { return app.name.empty(); };
    std::vector<std::string> texts;
    std::vector<std::string> innerTexts;
    for (const auto& app : apps)
        for (const std::string& key : keysFor(app.identifier, app.name)) {
            if (inner(app))
                innerTexts.push_back(key + ".");
            else if (passesFor(key).dotted)
                texts.push_back(key + ".");
        }
    listing.findTexts(std::move(texts), std::move(innerTexts));
    // An entry that several applications' keys are found in is the closest one's.
    for (const auto& app : apps)
        for (const std::string& key : keysFor(app.identifier, app.name)) {
            if (inner(app) && !listing.looksFor(key + ".")) continue;
            if (passesFor(key).dotted) listing.claim(key + ".", app.claimant());
            listing.claimName(key, app.claimant());
        }
}

UninstallFolderInfo::MatchSet UninstallFolderInfo::matchAppInfoList(const std::string& appPath,
                                                                    const std::string& appName) {
    auto bundle = Bundle::atPath(HostPaths::resolve(appPath + "/" + appName));
    if (!bundle) return {};
    const std::string identifier = bundle->bundleIdentifier().value_or("");
    // The other installed applications claim what is theirs.
    InstalledApplications installed;
    installed.add(*bundle, appName);
    for (const std::string& other : getAppPaths())
        if (other != appName)
            installed.add(HostPaths::resolve(std::string(UninstallService::path) + "/" + other), other);
    otherInstalledApplications(installed);
    // Another copy of the application uses the same data.
    if (sharedIdentifiers(installed.all()).count(AsciiCase::lowered(identifier))) return {};
    return matchAppInfoList(libraryListing(installed.all()), identifier, appName);
}

UninstallFolderInfo::MatchSet UninstallFolderInfo::matchAppInfoList(const UninstallFolderListing& listing,
                                                                    const std::string& bundleIdentifier,
                                                                    const std::string& appName) {
    MatchSet found;
    auto add = [&found](MatchSet more) { found.merge(more); };
    for (const std::string& key : keysFor(bundleIdentifier, appName)) {
        // Repeating a pass adds nothing, so each of the two kinds runs at most once per key.
        const Passes passes = passesFor(key);
        for (std::size_t folder = 0; folder < listing.count(); ++folder) {
            // The shared folder holds what users keep for one another, named as they like: an
            // entry there is an application's only when it bears the application's own name or
            // identifier, and no other application goes by that name.
            if (isSharedFolder(listing.folder(folder))) {
                if (!listing.nameClaimedElsewhere(key, appName)) add(listing.namedIgnoringCase(folder, key));
                continue;
            }
            if (passes.dotted) add(listing.containing(folder, key + ".", appName));
            // An entry named as another application goes by is that one's as well.
            if (passes.plain && !listing.nameClaimedElsewhere(key, appName)) add(listing.named(folder, key));
        }
    }
    return found;
}

UninstallFolderInfo::MatchSet UninstallFolderInfo::matchesForFileName(const std::string& fileName,
                                                                      const std::string& path,
                                                                      bool equalORContain) {
    if (fileName.empty()) return {};
    const UninstallFolderListing listing({path}, {});
    return equalORContain ? listing.named(0, fileName) : listing.containing(0, fileName + ".");
}

UninstallFolderInfo::MatchSet UninstallFolderInfo::extraMatchesForFileName(const std::string& fileName,
                                                                           const std::string& path) {
    if (fileName.empty()) return {};
    return UninstallFolderListing({path}, {}).containing(0, fileName);
}
