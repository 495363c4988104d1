/*
 * Finds large and old files below the home folder and keeps the module's live category table up to
 * date. A scan copies the table on the main queue, empties the copy, has the finder fill it on the
 * caller's thread with verdict as the walk's filter, and posts the result back to the main queue.
 * The filter only decides what is listed and entered; the finder later sorts the rows by age and
 * size. The two figure functions read the live table and use the URL to recognise a file listed in
 * two categories.
 */
#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"

#include "app/AppModuleService.hpp"
#include "app/LargeAndOldFile/LargeAndOldFileFolderInfo.hpp"
#include "app/ModuleCleanService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Points into the live table, or is null when the module has no entry or the entry has no
// categories, so each caller tests it first.
std::vector<Category>* moduleCategories() {
    auto& modules = AppModuleService::appModules();
    if (static_cast<std::size_t>(LargeAndOldFileService::moduleIndex) >= modules.size()) return nullptr;
    auto& categories = modules[static_cast<std::size_t>(LargeAndOldFileService::moduleIndex)].categories;
    return categories ? &*categories : nullptr;
}

// The filter's steps, with the home's "/Library" looked up once per walk rather than per entry.
FilterType verdict(const URLResourceValues& props, const std::string& homeLibrary, Date now) {
    static const std::string zip = ".zip";
    const std::string& path = props.path ? *props.path : std::string();
    // Also every home-level name that begins with "Library", such as a copy of the folder.
    if (path.find(homeLibrary) != std::string::npos) return FilterType::SkipSelfAndChildren;
    // This comes before the directory test so that a folder named ".zip" is listed whole instead
    // of being entered. A small, recent ".zip" file passes too, but the finder then places it in
    // no category.
    if (path.size() >= zip.size() && path.compare(path.size() - zip.size(), zip.size(), zip) == 0)
        return FilterType::SkipChildren;
    if (props.isDirectory.value_or(false)) return FilterType::SkipSelf;
    // Strictly greater: a file of exactly 5,242,880 bytes is not large and must qualify by age.
    if (props.fileSize.value_or(0) > LargeAndOldFileService::minSize) return FilterType::NoSkip;
    const Date monthLimit(now.timeIntervalSince1970 - LargeAndOldFileService::oneMonth);
    // A missing date counts as the distant past, so such a file is listed as old.
    if (props.contentModificationDate.value_or(Date::distantPast()) < monthLimit) return FilterType::NoSkip;
    return FilterType::SkipSelf;
}

std::string homeLibrary() {
    return FolderInfo::getUserHomeDirectory() + "/Library";
}

} // namespace

std::optional<LargeAndOldFileService::Kind> LargeAndOldFileService::kind(int rawValue) {
    if (rawValue < 0 || rawValue > static_cast<int>(Kind::LessThanMonth)) return std::nullopt;
    return static_cast<Kind>(rawValue);
}

void LargeAndOldFileService::scan(Progress progress, ShowPercent showPercent, Done done) {
    // The module is being cleaned: its rows are about to change under the engine.
    if (!ModuleCleanService::beginScan(moduleIndex, progress, showPercent, done)) return;
    // The table is written on the main queue only, so the copy is taken there.
    std::vector<Category> categories;
    DispatchQueue::main().sync([&categories] {
        if (std::vector<Category>* live = moduleCategories()) categories = *live;
    });
    // The finder appends rows and adds to sizes, so leftovers of the last scan would be counted
    // again.
    for (Category& category : categories) {
        category.files.clear();
        category.size = 0;
    }
    std::vector<Category> found = LargeAndOldFileFolderInfo::getLargeAndOldFileInfoList(
        categories, progress, showPercent,
        [library = homeLibrary()](const URLResourceValues& v) { return verdict(v, library, Date::now()); });
    for (std::size_t i = 0; i < found.size() && i < categories.size(); ++i) {
        if (kind(static_cast<int>(i))) categories[i] = std::move(found[i]);
    }
    // The table is replaced before the scan is ended and done is called, so done already sees the
    // new rows. Both still happen when the module's entry is gone.
    DispatchQueue::main().async([categories = std::move(categories), done]() mutable {
        if (std::vector<Category>* live = moduleCategories()) *live = std::move(categories);
        ModuleCleanService::endScan(moduleIndex);
        if (done) done();
    });
}

FilterType LargeAndOldFileService::largeAndOldFileFilter(const URLResourceValues& props) {
    return largeAndOldFileFilter(props, Date::now());
}

FilterType LargeAndOldFileService::largeAndOldFileFilter(const URLResourceValues& props, Date now) {
    return verdict(props, homeLibrary(), now);
}

bool LargeAndOldFileService::cleanModule(std::shared_ptr<CleanProtocol> cleanController) {
    return ModuleCleanService::cleanModule(moduleIndex, std::move(cleanController));
}

std::int64_t LargeAndOldFileService::totalSize() {
    std::int64_t bytes = 0;
    const std::vector<Category>* categories = moduleCategories();
    if (!categories) return 0;
    std::unordered_set<std::string> seen;
    // A 200 MiB file unchanged for two years has a row in Over100M and one in LessThanYear; only
    // the first one met adds its bytes.
    for (const Category& category : *categories)
        for (const auto& row : category.files)
            if (seen.insert(row->url.absoluteString()).second) bytes += row->size;
    return bytes;
}

std::pair<std::int64_t, std::int64_t> LargeAndOldFileService::calculateSizeAndNumber() {
    std::int64_t bytes = 0;
    std::int64_t count = 0;
    const std::vector<Category>* categories = moduleCategories();
    if (!categories) return {0, 0};
    std::unordered_set<std::string> seen;
    for (const Category& category : *categories) {
        if (category.state == 0) continue;
        for (const auto& row : category.files) {
            // The tick is tested before the URL is remembered. Otherwise an unticked row in
            // Over100M would hide its ticked twin in LessThanYear, and the file would be missing
            // from both figures.
            if (row->checked != 1 || !seen.insert(row->url.absoluteString()).second) continue;
            ++count;
            bytes += row->size;
        }
    }
    return {bytes, count};
}
