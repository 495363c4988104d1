#include "app/Uninstall/InstalledApplications.hpp"

#include "app/Services.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include <optional>

namespace {

constexpr std::string_view appExtension = ".app";

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> identityOf(const std::string& hostPath) {
    const auto stamp = FileManager::defaultManager().stampOfItem(hostPath);
    if (!stamp) return std::nullopt;
    return std::make_pair(stamp->device, stamp->inode);
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool InstalledApplications::add(const std::string& hostPath, const std::string& owner) {
    const std::string path = withoutTrailingSlash(hostPath);
    const auto identity = identityOf(path);
    if (!identity || !seen_.insert(*identity).second) return false;
    const auto bundle = Bundle::atPath(path);
    if (!bundle) return false;
    const std::string claimant = owner.empty() ? HostPaths::unresolve(path) : owner;
    all_.push_back({bundle->bundleIdentifier().value_or(""), lastComponent(path), claimant});
    // The bundles inside claim for the application. Localisations hold none and are skipped.
    auto walk = FileManager::defaultManager().enumerator(URL::fileURLWithPath(path, true),
                                                         std::vector<URLResourceKey>{},
                                                         DirectoryEnumerationOptions::skipsHiddenFiles);
    if (!walk) return true;
    while (std::optional<URL> entry = walk->nextObject()) {
        if (!entry->hasDirectoryPath()) continue;
        const std::string name = entry->lastPathComponent();
        if (name.ends_with(".lproj")) {
            walk->skipDescendants();
            continue;
        }
        if (!URLResourceValues::isPackageName(name)) continue;
        const std::string inner = withoutTrailingSlash(Services::handleString(entry->absoluteString()));
        const auto innerIdentity = identityOf(inner);
        if (innerIdentity) seen_.insert(*innerIdentity);
        if (auto nested = Bundle::atPath(inner))
            if (auto identifier = nested->bundleIdentifier(); identifier && !identifier->empty())
                all_.push_back({*identifier, "", claimant});
    }
    return true;
}

void InstalledApplications::addRunning(const std::vector<std::string>& programs) {
    for (const std::string& program : programs) {
        // The outermost bundle is the application; those inside it come with it.
        for (std::size_t end = program.find(appExtension); end != std::string::npos;
             end = program.find(appExtension, end + 1)) {
            const std::size_t after = end + appExtension.size();
            if (after != program.size() && program[after] != '/') continue;
            add(program.substr(0, after));
            break;
        }
    }
}
