#include "app/Uninstall/InstalledApplications.hpp"

#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/PathComponents.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include <algorithm>
#include <optional>
#include <thread>

namespace {

constexpr std::string_view appExtension = ".app";

// Where a bundle keeps the bundles it brings along (helpers, login items, services, extensions,
// plug-ins) and the frameworks that carry helpers of their own: the folders of these names in its
// Contents (or, for a framework, its current version), and every folder of its Contents/Library
// (login items, system extensions, Quick Look and Spotlight plug-ins, services, actions). Only
// these are looked into: an application's own files run to hundreds of thousands.
const std::vector<std::string> placesInside = { // sorted
    "Applications", "Extensions", "Frameworks",    "Helpers",    "MacOS",
    "PlugIns",      "Resources",  "SharedSupport", "XPCServices"};

// A look is a few listings per bundle, which the disk serves side by side: as many helpers as
// there are cores look into the bundles added, beside the caller, who goes on adding.
std::size_t lookHelpers() {
    static const std::size_t helpers = std::max(1u, std::thread::hardware_concurrency());
    return helpers;
}

// Bundles inside bundles are looked for down to this many levels below the application (a helper
// in one of its frameworks is two levels down); deeper ones claim nothing.
constexpr int deepestInner = 8;

std::optional<std::pair<std::uint64_t, std::uint64_t>> identityOf(const std::string& hostPath) {
    const auto stamp = FileManager::defaultManager().stampOfItem(hostPath);
    if (!stamp) return std::nullopt;
    return std::make_pair(stamp->device, stamp->inode);
}

// The identifier in a bundle's Info.plist, read without opening the bundle as a whole; "" when
// none can be read.
std::string identifierOf(const std::string& bundle) {
    const auto info = PropertyList::read(bundle + "/Contents/Info.plist");
    const PropertyList* identifier = info ? info->get("CFBundleIdentifier") : nullptr;
    return identifier ? identifier->stringValue().value_or("") : "";
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool InstalledApplications::add(const std::string& hostPath, const std::string& owner) {
    const auto bundle = Bundle::atPath(PathComponents::withoutTrailingSlashes(hostPath));
    return bundle && add(*bundle, owner);
}

InstalledApplications::InstalledApplications() : looks_(std::make_shared<Looks>()) {}

bool InstalledApplications::add(const Bundle& bundle, const std::string& owner) {
    const std::string& path = bundle.bundlePath();
    const auto identity = identityOf(path);
    if (!identity || !seen_.insert(*identity).second) return false;
    const std::string claimant = owner.empty() ? HostPaths::unresolve(path) : owner;
    all_.push_back({bundle.bundleIdentifier().value_or(""), lastComponent(path), claimant});
    // The look inside starts now, on the global queue, while the caller goes on finding the
    // applications; all() takes what no helper has taken yet.
    auto look = std::make_shared<Pending>();
    look->path = path;
    look->claimant = claimant;
    pending_.push_back(look);
    bool help = false;
    {
        std::lock_guard lock(looks_->mutex);
        looks_->waiting.push_back(std::move(look));
        ++looks_->unfinished;
        help = looks_->helpers < lookHelpers();
        if (help) ++looks_->helpers;
    }
    if (help) DispatchQueue::global().async([looks = looks_] { lookInsideWaiting(*looks, true); });
    return true;
}

void InstalledApplications::lookInsideWaiting(Looks& looks, bool helper) {
    std::unique_lock lock(looks.mutex);
    while (!looks.waiting.empty()) {
        const std::shared_ptr<Pending> look = std::move(looks.waiting.front());
        looks.waiting.pop_front();
        lock.unlock();
        lookInside(look->path, 0, look->found);
        lock.lock();
        if (--looks.unfinished == 0) looks.finished.notify_all();
    }
    if (helper) --looks.helpers;
}

const std::vector<InstalledApplications::Application>& InstalledApplications::all() {
    if (pending_.empty()) return all_;
    lookInsideWaiting(*looks_, false);
    {
        std::unique_lock lock(looks_->mutex);
        looks_->finished.wait(lock, [this] { return looks_->unfinished == 0; });
    }
    std::size_t inner = 0;
    for (const auto& look : pending_)
        inner += look->found.size();
    all_.reserve(all_.size() + inner);
    for (const auto& look : pending_)
        for (Inner& found : look->found)
            if (seen_.insert(found.identity).second && !found.identifier.empty())
                all_.push_back({std::move(found.identifier), "", look->claimant});
    pending_.clear();
    return all_;
}

void InstalledApplications::lookInside(const std::string& bundle, int depth, std::vector<Inner>& found) {
    if (depth >= deepestInner) return;
    FileManager& fm = FileManager::defaultManager();
    const std::string contents =
        bundle + (bundle.ends_with(".framework") ? "/Versions/Current" : "/Contents");
    const auto present = fm.contentsOfDirectory(contents);
    if (!present) return;
    // The folders of Contents/Library hold bundles only, some of kinds no package extension
    // names (a service, an Automator action); elsewhere bundles are told by their extension.
    struct Place {
        std::string path;
        bool bundlesOnly = false;
    };
    std::vector<Place> places;
    for (const std::string& name : *present) {
        if (std::binary_search(placesInside.begin(), placesInside.end(), name)) {
            places.push_back({contents + "/" + name});
        } else if (name == "Library") {
            // A name there that is no folder lists as nothing.
            if (const auto library = fm.contentsOfDirectory(contents + "/Library"))
                for (const std::string& place : *library)
                    if (!place.empty() && place.front() != '.')
                        places.push_back({contents + "/Library/" + place, true});
        }
    }
    for (const Place& place : places) {
        const std::string& inside = place.path;
        const auto names = fm.contentsOfDirectory(inside);
        if (!names) continue;
        for (const std::string& name : *names) {
            if (name.empty() || name.front() == '.') continue;
            if (!place.bundlesOnly && !URLResourceValues::isPackageName(name)) continue;
            const std::string inner = inside + "/" + name;
            // One look at the item, through links, tells whether it is there and which it is; what
            // is no folder has neither an Info.plist nor places of its own, and gives nothing.
            const auto identity = identityOf(inner);
            if (!identity) continue;
            // A link back up would go round for ever; one already found here is not looked into again.
            if (std::any_of(found.begin(), found.end(),
                            [&](const Inner& f) { return f.identity == *identity; }))
                continue;
            // A framework claims nothing by its identifier: its helpers claim by theirs.
            found.push_back({*identity, name.ends_with(".framework") ? std::string() : identifierOf(inner)});
            lookInside(inner, depth + 1, found);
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
