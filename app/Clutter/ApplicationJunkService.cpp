/*
 * Runs a scan between two calls: ModuleCleanService::beginScan admits it, a copy of the module's
 * categories is filled one by one, and endScan receives the whole copy together with the done
 * callback. The type of a category picks the method that asks ApplicationJunkFolderInfo for its
 * rows, and store puts them into the category. Two helpers stand apart from the scan: one shortens
 * a localisation name to a code, the other walks a folder tree and hands each entry to a callback.
 */
#include "app/Clutter/ApplicationJunkService.hpp"

#include "app/AppModuleService.hpp"
#include "app/Clutter/ApplicationJunkFolderInfo.hpp"
#include "app/ModuleCleanService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"

#include <memory>
#include <optional>

namespace {

// Rows carry the list and its size as one pair, so both fields of the category are replaced
// together and stay in step.
void store(Category& category, ApplicationJunkFolderInfo::Rows rows) {
    category.files = std::move(rows.first);
    category.size = rows.second;
}

} // namespace

void ApplicationJunkService::scan(Progress progress, ShowPercent showPercent, Done done) {
    // The module is being cleaned: its rows are about to change under the engine.
    if (!ModuleCleanService::beginScan(moduleIndex, progress, showPercent, done)) return;
    // Without a copy the loop is skipped, yet control still reaches endScan, so a scan that
    // beginScan admitted is closed on this path too.
    std::optional<std::vector<Category>> categories = ModuleCleanService::scanCopy(moduleIndex);
    if (categories) {
        for (Category& category : *categories) {
            Category working = category;
            if (working.type == "Mail")
                scanMail(working, progress, showPercent);
            else if (working.type == "iTunes")
                scaniTunes(working, progress, showPercent);
            else if (working.type == "Localization")
                scanLanguages(working, progress, showPercent);
            category = std::move(working);
        }
    }
    // done is moved only here because beginScan was handed the same object earlier and it must
    // still be intact now.
    ModuleCleanService::endScan(moduleIndex, std::move(categories), std::move(done));
}

void ApplicationJunkService::scanMail(Category& category, const Progress& progress,
                                      const ShowPercent& showPercent) {
    store(category, ApplicationJunkFolderInfo::getMailInfoList(category.url.onHost(), progress, showPercent));
}

void ApplicationJunkService::scaniTunes(Category& category, const Progress& progress,
                                        const ShowPercent& showPercent) {
    store(category,
          ApplicationJunkFolderInfo::getiTunesInfoList(category.url.onHost(), progress, showPercent));
}

void ApplicationJunkService::scanLanguages(Category& category, const Progress& progress,
                                           const ShowPercent& showPercent) {
    store(category,
          ApplicationJunkFolderInfo::getLanguagesInfoList(APPLICATIONS_PATH, progress, showPercent));
}

bool ApplicationJunkService::cleanModule(std::shared_ptr<CleanProtocol> cleanController) {
    return ModuleCleanService::cleanModule(moduleIndex, std::move(cleanController));
}

const Locale& ApplicationJunkService::currentLocale() {
    // Built once, on the first call; later calls return a reference to this same object.
    static const Locale locale = Locale::current();
    return locale;
}

// The tests are case-sensitive substring searches and the first match wins, so their order
// matters: "French" also contains "en" and would give "en" if that test came before the French
// one. A region suffix drops out, as "pt_BR" gives "pt", while zh_HK and zh_TW are told apart by
// their full names. A name that matches nothing is returned unchanged.
std::string ApplicationJunkService::changeLanguageBriefly(const std::string& name) {
    const auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
    if (has("ar")) return "ar";
    if (has("zh")) return name == "zh_HK" ? "hk" : name == "zh_TW" ? "tw" : "cn";
    if (has("fr") || has("French")) return "fr";
    if (has("de") || has("German")) return "de";
    if (has("it") || has("Italian")) return "it";
    if (has("ja")) return "ja";
    if (has("pt")) return "pt";
    if (has("ru") || has("Russian")) return "ru";
    if (has("es")) return "es";
    if (has("cy")) return "cy";
    if (has("en") || has("uk")) return "en";
    if (name == "ko") return "ko";
    return name;
}

void ApplicationJunkService::languagesIterateDirectory(
    const URL& url, const std::vector<URLResourceKey>& prefetchedProperties,
    const std::function<void(const URL&, DirectoryEnumerator&)>& block) {
    auto walk = FileManager::defaultManager().enumerator(url, prefetchedProperties,
                                                         DirectoryEnumerationOptions::none);
    // A folder that yields no enumerator ends here: block is not called and the caller is told
    // nothing.
    if (!walk) return;
    while (auto entry = walk->nextObject())
        block(*entry, *walk);
}
