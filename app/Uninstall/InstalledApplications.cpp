#include "app/Uninstall/InstalledApplications.hpp"

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include <optional>

namespace {

constexpr std::string_view appExtension = ".app";

// Where a bundle keeps the bundles it brings along (helpers, login items, services, extensions,
// plug-ins) and the frameworks that carry helpers of their own. Only these are looked into: an
// application's own files run to hundreds of thousands.
constexpr const char* placesInside[] = {
    "Contents/Library/LoginItems", "Contents/Library/SystemExtensions",
    "Contents/XPCServices",        "Contents/PlugIns",
    "Contents/Extensions",         "Contents/Helpers",
    "Contents/Applications",       "Contents/MacOS",
    "Contents/Resources",          "Contents/SharedSupport",
    "Contents/Frameworks",         "Versions/Current/XPCServices",
    "Versions/Current/Helpers",    "Versions/Current/Resources",
};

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
    addInside(path, claimant, 0);
    return true;
}

void InstalledApplications::addInside(const std::string& bundle, const std::string& claimant, int depth) {
    // Bundles inside bundles inside bundles are as deep as they go.
    if (depth >= 4) return;
    FileManager& fm = FileManager::defaultManager();
    for (const char* place : placesInside) {
        const std::string folder = bundle + "/" + place;
        const auto names = fm.contentsOfDirectory(folder);
        if (!names) continue;
        for (const std::string& name : *names) {
            if (name.empty() || name.front() == '.' || !URLResourceValues::isPackageName(name)) continue;
            const std::string inner = folder + "/" + name;
            const auto identity = identityOf(inner);
            bool isDirectory = false;
            if (!identity || !fm.fileExists(inner, isDirectory) || !isDirectory ||
                !seen_.insert(*identity).second)
                continue;
            if (auto nested = Bundle::atPath(inner))
                if (auto identifier = nested->bundleIdentifier(); identifier && !identifier->empty())
                    all_.push_back({*identifier, "", claimant});
            addInside(inner, claimant, depth + 1);
        }
    }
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
