#include "app/Clutter/ApplicationJunkFolderInfo.hpp"

#include "app/Clutter/ApplicationJunkService.hpp"
#include "app/MainQueueReporter.hpp"
#include "app/Uninstall/UninstallService.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/LocalizationName.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

namespace {

constexpr std::string_view lproj = ".lproj";

std::vector<std::string> splitTag(const std::string& tag) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dash = tag.find('-', start);
        parts.push_back(tag.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos) return parts;
        start = dash + 1;
    }
}

bool isScript(const std::string& part) {
    return part.size() == 4 && std::isupper(static_cast<unsigned char>(part[0])) &&
           std::all_of(part.begin() + 1, part.end(),
                       [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

// Applications name Chinese folders by region as often as by script: a reader of one script
// uses these too.
const std::map<std::string, std::vector<std::string>>& scriptIdentifiers() {
    static const std::map<std::string, std::vector<std::string>> table{
        {"Hans", {"zh_CN"}},
        {"Hant", {"zh_TW", "zh_HK"}},
    };
    return table;
}

std::string baseName(const std::string& name) {
    return name.ends_with(lproj) ? name.substr(0, name.size() - lproj.size()) : name;
}

ImageHandle languageIcon(const std::string& base) {
    const std::string code = ApplicationJunkService::changeLanguageBriefly(base);
    const Bundle& bundle = Bundle::main();
    for (const char* dir : {"", "images"})
        for (const char* type : {"svg", "png"})
            if (bundle.pathForResource(code, type, dir)) return ImageHandle::named(code);
    return ImageHandle::named("NSFolder");
}

bool blackListed(const std::string& name) {
    const auto& never = UninstallService::BLACK_LIST();
    return std::find(never.begin(), never.end(), name) != never.end();
}

// A localisation folder met in the walk of one top-level entry, with the bundle that holds it.
struct Localisation {
    URL entry;
    std::string name;
    std::size_t bundle = 0; // among the walk's bundles; 0 is the entry itself
    bool unused = false;
    bool offered = false;
};

// A bundle's Info.plist: an application's or plug-in's in Contents, a framework's in Resources
// (a link into its current version), a flat bundle's at its top.
std::optional<PropertyList> bundleInfo(const std::string& bundle) {
    for (const char* place : {"/Contents/Info.plist", "/Resources/Info.plist", "/Info.plist"})
        if (auto info = PropertyList::read(bundle + place)) return info;
    return std::nullopt;
}

// The folders of the language the bundle was made in, under every name the bundle loader reads
// it by: the bundle falls back on them for every text another language lacks.
std::unordered_set<std::string> developmentFolders(const URL& bundle) {
    const auto info = bundleInfo(bundle.path());
    const std::vector<std::string> folders =
        LocalizationName::folders(info ? info->string("CFBundleDevelopmentRegion") : "");
    return std::unordered_set<std::string>(folders.begin(), folders.end());
}

// Marks those of one bundle's own localisation folders that may be offered: unused ones, never
// "Base.lproj" nor the development language's, and never every one the bundle has, so it keeps
// an interface to show (the first by name stays).
void markOfferable(const URL& bundle, const std::vector<Localisation*>& own) {
    if (std::none_of(own.begin(), own.end(), [](const Localisation* l) { return l->unused; })) return;
    const std::unordered_set<std::string> kept = developmentFolders(bundle);
    std::vector<Localisation*> offered;
    for (Localisation* l : own)
        if (l->unused && l->name != "Base.lproj" && !kept.contains(l->name)) offered.push_back(l);
    if (!offered.empty() && offered.size() == own.size())
        offered.erase(std::min_element(offered.begin(), offered.end(),
                                       [](auto* a, auto* b) { return a->name < b->name; }));
    for (Localisation* l : offered)
        l->offered = true;
}

// The localisation folders of one top-level entry, in walk order, each marked by the keep rule of
// the innermost bundle holding it: the application, or a framework, plug-in or other bundle
// inside it. Folders that lie in no bundle below the entry (a suite folder's own) are the entry's.
std::vector<Localisation> localisations(const URL& url,
                                        const ApplicationJunkFolderInfo::FolderNames& unused) {
    std::vector<Localisation> found;
    std::vector<URL> bundles{url};
    // The bundles the walk is inside, innermost last: their level and their index in bundles.
    std::vector<std::pair<int, std::size_t>> inside;
    ApplicationJunkService::languagesIterateDirectory(
        url, {URLResourceKey::isDirectoryKey}, [&](const URL& entry, DirectoryEnumerator& walk) {
            auto values = walk.resourceValues(std::vector<URLResourceKey>{URLResourceKey::isDirectoryKey});
            if (!values || !values->isDirectory.value_or(false)) return;
            const int level = walk.level();
            while (!inside.empty() && inside.back().first >= level)
                inside.pop_back();
            std::string name = entry.lastPathComponent();
            if (name.ends_with(lproj)) {
                const bool isUnused = unused.contains(name);
                // An unused localisation folder is taken whole: nothing inside it is looked at again.
                if (isUnused) walk.skipDescendants();
                found.push_back(
                    {entry, std::move(name), inside.empty() ? 0 : inside.back().second, isUnused});
            } else if (URLResourceValues::isPackageName(name)) {
                inside.emplace_back(level, bundles.size());
                bundles.push_back(entry);
            }
        });
    std::vector<std::vector<Localisation*>> own(bundles.size());
    for (Localisation& l : found)
        own[l.bundle].push_back(&l);
    for (std::size_t i = 0; i < bundles.size(); ++i)
        markOfferable(bundles[i], own[i]);
    return found;
}

} // namespace

std::unordered_set<std::string>
ApplicationJunkFolderInfo::inUseIdentifiers(const Locale& current,
                                            const std::vector<std::string>& preferred) {
    std::unordered_set<std::string> inUse;
    for (const std::string& tag : preferred) {
        const std::vector<std::string> parts = splitTag(tag);
        if (parts.size() == 1) {
            inUse.insert(tag);
            continue;
        }
        inUse.insert(parts[0]);
        std::string joined = parts[0];
        for (std::size_t i = 1; i < parts.size(); ++i)
            joined += "_" + parts[i];
        inUse.insert(joined);
        // "zh-Hans-CN" reads "zh_Hans" folders as well: the script is kept.
        if (isScript(parts[1])) {
            inUse.insert(parts[0] + "_" + parts[1]);
            if (auto it = scriptIdentifiers().find(parts[1]); it != scriptIdentifiers().end())
                inUse.insert(it->second.begin(), it->second.end());
        }
    }
    inUse.insert("en");
    inUse.insert(current.identifier());
    inUse.insert(current.languageCode().value_or(""));
    return inUse;
}

std::vector<std::string> ApplicationJunkFolderInfo::languageFolders(const std::string& id) {
    static const Locale english("en_US_POSIX");
    std::vector<std::string> folders{id + std::string(lproj)};
    const Locale locale(id);
    const auto L = locale.languageCode(), R = locale.regionCode(), S = locale.scriptCode(),
               V = locale.variantCode();
    const std::string end(lproj);
    if (L && R && V) {
        folders.push_back(*L + "-" + *R + "_" + *V + end);
        folders.push_back(*L + "_" + *R + "_" + *V + end);
    } else if (L && R && S) {
        folders.push_back(*L + "-" + *S + "-" + *R + end);
        folders.push_back(*L + "_" + *S + "_" + *R + end);
    } else if (L && R) {
        folders.push_back(*L + "-" + *R + end);
        folders.push_back(*L + "_" + *R + end);
    } else if (L && S) {
        folders.push_back(*L + "-" + *S + end);
        folders.push_back(*L + "_" + *S + end);
    } else if (auto name = english.localizedString(id)) {
        folders.push_back(*name + end);
    }
    return folders;
}

std::vector<Language> ApplicationJunkFolderInfo::getLanguagePacks() {
    return getLanguagePacks(Locale::current(), Locale::preferredLanguages(), Locale::availableIdentifiers());
}

std::vector<Language> ApplicationJunkFolderInfo::getLanguagePacks(const Locale& current,
                                                                  const std::vector<std::string>& preferred,
                                                                  const std::vector<std::string>& available) {
    const std::unordered_set<std::string> inUse = inUseIdentifiers(current, preferred);
    std::set<std::string> candidates(available.begin(), available.end());
    candidates.insert(ApplicationJunkService::WHILE_LIST.begin(), ApplicationJunkService::WHILE_LIST.end());

    std::vector<Language> packs;
    packs.reserve(candidates.size());
    for (const std::string& id : candidates) {
        Language pack;
        pack.folders = languageFolders(id);
        if (auto name = current.localizedString(id))
            pack.displayName = std::move(*name);
        else
            pack.displayName = Bundle::main().localizedString("locale_" + id, "", "Localizable");
        pack.enabled = !inUse.contains(id);
        packs.push_back(std::move(pack));
    }
    std::stable_sort(packs.begin(), packs.end(),
                     [](const Language& a, const Language& b) { return a.displayName < b.displayName; });
    return packs;
}

ApplicationJunkFolderInfo::FolderNames
ApplicationJunkFolderInfo::unusedFolderNames(const std::vector<Language>& packs) {
    FolderNames names;
    for (const Language& pack : packs)
        if (pack.enabled) names.insert(pack.folders.begin(), pack.folders.end());
    return names;
}

std::shared_ptr<FolderInfo> ApplicationJunkFolderInfo::matchLanguage(const URL& url,
                                                                     const FolderNames& unusedFolders) {
    NodeList rows;
    std::int64_t total = 0;
    for (const Localisation& l : localisations(url, unusedFolders)) {
        if (!l.offered) continue;
        const std::int64_t size = FolderInfo::getFolderSize(l.entry);
        if (size <= 0) continue;
        auto row = FolderInfo::folderInfo(FolderUrl(l.entry.absoluteString()), false, {});
        if (!row) continue;
        row->size = size;
        row->findex = static_cast<std::int64_t>(rows.size());
        const std::string base = baseName(row->name);
        row->name = ApplicationJunkService::currentLocale().localizedString(row->name).value_or(base);
        row->icon = languageIcon(base);
        total += size;
        rows.push_back(std::move(row));
    }
    auto app = FolderInfo::folderInfo(FolderUrl(url.absoluteString()), false, {});
    if (!app) return std::make_shared<FolderInfo>();
    app->children = std::move(rows);
    app->size = total;
    return app;
}

ApplicationJunkFolderInfo::Rows
ApplicationJunkFolderInfo::getLanguagesInfoList(const std::string& curl, const Progress& progress,
                                                const ShowPercent& showPercent) {
    return getLanguagesInfoList(curl, progress, showPercent, getLanguagePacks());
}

ApplicationJunkFolderInfo::Rows
ApplicationJunkFolderInfo::getLanguagesInfoList(const std::string& curl, const Progress& progress,
                                                const ShowPercent& showPercent,
                                                const std::vector<Language>& packs) {
    using O = DirectoryEnumerationOptions;
    Rows result;
    const MainQueueReporter report(progress, showPercent);
    const auto url = URL::string(FolderUrl(curl).onHost().url);
    std::optional<std::vector<URL>> entries;
    if (url)
        entries = FileManager::defaultManager().contentsOfDirectory(
            *url, std::vector<URLResourceKey>{URLResourceKey::localizedNameKey},
            O::skipsPackageDescendants | O::skipsSubdirectoryDescendants | O::skipsHiddenFiles);
    // Nothing to walk is a finished part of the scan all the same.
    if (!entries || entries->empty()) {
        report.percent(1.0f);
        return result;
    }

    const FolderNames unused = unusedFolderNames(packs);
    const float step = 1.0f / static_cast<float>(entries->size());
    for (const URL& entry : *entries) {
        if (blackListed(entry.lastPathComponent())) {
            report.percent(step);
            continue;
        }
        auto row = matchLanguage(entry, unused);
        if (row->size > 0) {
            result.second += row->size;
            row->findex = static_cast<std::int64_t>(result.first.size());
            result.first.push_back(row);
        }
        report.progress("/Applications/" + row->name, 0);
        report.percent(step);
    }
    for (auto& row : result.first)
        std::stable_sort(row->children.begin(), row->children.end(),
                         [](const auto& a, const auto& b) { return a->findex < b->findex; });
    return result;
}
