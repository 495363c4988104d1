#include "app/Similar/SimilarService.hpp"

#include "app/AppModuleService.hpp"
#include "app/Duplicate/DuplicateService.hpp"
#include "app/ListedNames.hpp"
#include "app/LogUtil.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/MountsLeftOut.hpp"
#include "app/Similar/DHAAlgorithm.hpp"
#include "app/Similar/SimilarFolderInfo.hpp"
#include "app/SwitchLanguageService.hpp"
#include "platform/dispatch/DispatchGroup.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/FileReadStream.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <set>
#include <unordered_set>

SimilarService::GroupTable
SimilarService::queryGroups(const std::vector<std::pair<std::string, std::uint64_t>>& data,
                            BKTreeService& bkTree, const std::function<int()>& threshold, bool inPictures) {
    GroupTable result;
    for (const auto& [path, hash] : data) {
        if (inPictures &&
            (path.find("UNADJUSTEDNONRAW") != std::string::npos || path.find("thumb") != std::string::npos))
            continue;
        if (!bkTree.root) continue;
        std::unordered_set<std::string> found;
        bkTree.root->query(hash, path, threshold(), found);
        if (found.size() > 1) result.emplace_back(path, std::vector<std::string>(found.begin(), found.end()));
    }
    return result;
}

std::vector<std::string> SimilarService::groupRows(const std::string& query,
                                                   const std::vector<std::string>& found) {
    std::vector<std::string> rows{query};
    std::vector<std::string> others;
    // Whole paths are compared: "/p/a.jpg 2.jpg" is another photo than "/p/a.jpg".
    std::copy_if(found.begin(), found.end(), std::back_inserter(others),
                 [&](const auto& p) { return p != query; });
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    rows.insert(rows.end(), others.begin(), others.end());
    return rows;
}

std::int64_t SimilarService::removableSize(const std::vector<std::vector<std::string>>& groups,
                                           const std::function<std::int64_t(const std::string&)>& sizeOf) {
    std::set<std::string> counted;
    std::int64_t total = 0;
    for (const auto& rows : groups)
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (counted.insert(rows[i]).second) total += sizeOf(rows[i]);
    return total;
}

std::string SimilarService::path() {
    {
        std::lock_guard lock(pathMutex_);
        if (path_) return *path_;
    }
    return FolderInfo::offeredScanFolder("Desktop");
}

void SimilarService::setPath(std::string folder) {
    std::lock_guard lock(pathMutex_);
    // No folder gives the choice back: the folder offered.
    if (folder.empty())
        path_.reset();
    else
        path_ = std::move(folder);
}

namespace {

// The working picture the hash is taken from.
constexpr int hashWidth = 9;
constexpr int hashHeight = 8;

std::string localized(const std::string& key) {
    const std::optional<Bundle>& bundle = SwitchLanguageService::bundle;
    return bundle ? bundle->localizedString(key, key, "English") : key;
}

void postProgress(const SimilarService::Progress& progress, std::string text, std::int64_t size) {
    DispatchQueue::main().async([progress, text = std::move(text), size] {
        if (progress) progress(text, size);
    });
}

constexpr DirectoryEnumerationOptions walkOptions = DirectoryEnumerationOptions::skipsHiddenFiles |
                                                    DirectoryEnumerationOptions::skipsPackageDescendants |
                                                    MountsLeftOut::walkOption;

// How the finder names itself where it tells what it left out.
constexpr const char* moduleName = "Similar Photos";

const std::vector<URLResourceKey>& walkKeys() {
    static const std::vector<URLResourceKey> keys = {URLResourceKey::isDirectoryKey};
    return keys;
}

// One scan's queues, group and results, held by every work item of the scan. The table and the
// tree are written on the storing queue only.
struct ScanState {
    std::vector<DispatchQueue> queues; // four that hash, then the one that stores
    DispatchGroup group;
    std::shared_ptr<SimilarService::HashTable> table = std::make_shared<SimilarService::HashTable>();
    std::shared_ptr<BKTreeService> tree = std::make_shared<BKTreeService>();
    // The hashing queue of the next photo, less one: touched only by the scanning thread.
    int rotation = 0;
    // The names the photos were taken under, so none is taken twice; the scanning thread's.
    ListedNames names;

    ScanState() {
        for (int i = 1; i <= 5; ++i)
            queues.emplace_back("Similar-Serial-Queue" + std::to_string(i));
    }

    // Queues the hashing of one photo on the next hashing queue in turn; a photo already taken
    // under as many names as it has is not taken again.
    void updateData(const URL& url) {
        const std::optional<FileManager::Stamp> stamp = FileManager::defaultManager().stampOfItem(url.path());
        if (stamp && !names.admits({stamp->device, stamp->inode}, url.path())) return;
        const DispatchQueue& store = queues[4];
        queues[static_cast<std::size_t>(rotation)].async(group, [path = url.path(), store, g = group,
                                                                 table = table, tree = tree] {
            const std::optional<std::uint64_t> hash = DHAAlgorithm::grayImage(path, hashWidth, hashHeight);
            if (!hash) {
                // A made-up hash would group with nothing and differ from run to run: the photo
                // is left out.
                LogUtil::log("no picture could be decoded from " + path);
                return;
            }
            store.async(g, [path, hash = *hash, table, tree] {
                (*table)[path] = hash;
                tree->put(hash, path);
            });
        });
        rotation = (rotation + 1) % 4;
    }

    // Every candidate below a top-level folder, the skip list keeping the walk out of what it
    // names.
    void walkFolder(const URL& folder) {
        std::unique_ptr<DirectoryEnumerator> walk = FileManager::defaultManager().enumerator(
            folder, walkKeys(), walkOptions, MountsLeftOut::teller(moduleName));
        if (!walk) return;
        while (std::optional<URL> item = walk->nextObject()) {
            if (!SimilarService::similarFilter(*item)) {
                walk->skipDescendants();
                continue;
            }
            const std::optional<URLResourceValues> v = walk->resourceValues(walkKeys());
            if (v && v->isDirectory.value_or(false)) continue;
            if (SimilarService::checkPicture(*item)) updateData(*item);
        }
    }
};

std::optional<std::vector<Category>>& moduleGroups() {
    return AppModuleService::appModules()[static_cast<std::size_t>(SimilarService::moduleIndex)].categories;
}

// The row of one photo; a file gone or unreadable gets the fallbacks.
std::shared_ptr<FolderInfo> rowFor(std::int64_t findex, const std::string& path,
                                   std::optional<URLResourceValues>& values) {
    const URL url = URL::fileURLWithPath(path, false);
    if (!values)
        return std::make_shared<FolderInfo>(findex, "file", ImageHandle::named(SimilarService::defaultIcon),
                                            0, ColorState(), false, Date::now(), url);
    ImageHandle icon =
        values->effectiveIcon ? *values->effectiveIcon : ImageHandle::named(SimilarService::defaultIcon);
    const std::int64_t size = values->fileSize.value_or(0);
    const bool dated = values->contentModificationDate.has_value();
    std::shared_ptr<FolderInfo> row =
        FolderInfo::fromResourceValues(findex, *values, std::move(icon), size, ColorState(), url, 0);
    if (!dated) row->date = Date::now();
    row->isFolder = false;
    row->isPackage = false;
    row->hidden = false;
    return row;
}

// What the type identifier of a photo is called; "Picture" for what it does not name.
std::string typeDescription(const std::optional<std::string>& typeIdentifier) {
    if (typeIdentifier == "public.jpeg") return "JPEG image";
    if (typeIdentifier == "public.png") return "PNG image";
    return "Picture";
}

Category groupFor(const std::string& query, const std::vector<std::string>& found, std::int64_t finder) {
    const std::vector<std::string> paths = SimilarService::groupRows(query, found);
    Category c;
    c.image = SimilarService::defaultIcon;
    c.url = FolderUrl("");
    c.state = 0;
    c.finder = finder;
    c.size = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::optional<URLResourceValues> v =
            URL::fileURLWithPath(paths[i], false).resourceValues(FolderInfo::listingKeys());
        if (i == 0) {
            c.title = v && v->localizedName ? *v->localizedName : "fileName";
            c.type = typeDescription(v ? v->typeIdentifier : std::nullopt);
            c.realImage =
                v && v->effectiveIcon ? *v->effectiveIcon : ImageHandle::named(SimilarService::defaultIcon);
        } else {
            c.size += v ? v->fileSize.value_or(0) : 0;
        }
        c.files.push_back(rowFor(static_cast<std::int64_t>(i), paths[i], v));
    }
    c.description = std::to_string(paths.size()) + " Item Files";
    return c;
}

} // namespace

std::vector<URL> SimilarService::listing() {
    // No folder to scan yet (the home is not there either) lists nothing.
    const std::string folder = path();
    if (folder.empty()) return {};
    return FileManager::defaultManager()
        .contentsOfDirectory(URL::fileURLWithPath(folder, true), FolderInfo::keysToRead(),
                             DirectoryEnumerationOptions::skipsHiddenFiles)
        .value_or(std::vector<URL>{});
}

float SimilarService::percentScale(std::size_t entries) {
    const float n = static_cast<float>(entries);
    return (n + 1) / (n + 2);
}

bool SimilarService::similarFilter(const URL& pr) {
    return DuplicateService::duplicateFilter(pr);
}

bool SimilarService::checkPicture(const URL& filePath) {
    const std::string name = filePath.lastPathComponent();
    static const std::array<const char*, 6> kinds = {".JPG", ".JPEG", ".jpeg", ".jpg", ".PNG", ".png"};
    if (name.empty() || std::none_of(kinds.begin(), kinds.end(),
                                     [&](const char* kind) { return name.find(kind) != std::string::npos; }))
        return false;
    // Only a regular file is opened: a pipe under a photo's name would hold the scan forever.
    const std::optional<URLResourceValues> v = filePath.resourceValues({URLResourceKey::isRegularFileKey});
    if (!v || !v->isRegularFile.value_or(false)) return false;
    // The first bytes tell that the file can be read; what it holds is the decoder's to say.
    std::optional<FileReadStream> stream = FileReadStream::open(filePath.path());
    unsigned char header[16];
    return stream && stream->read(header, sizeof header) >= 0;
}

void SimilarService::scan(Progress progress, ShowPercent showPercent, Done scanDone) {
    if (!ModuleCleanService::beginScan(moduleIndex, progress, showPercent, scanDone)) return;
    // Runs on the main queue right after the groups are published.
    Done done = [scanDone] {
        ModuleCleanService::endScan(moduleIndex);
        if (scanDone) scanDone();
    };
    const std::vector<URL> entries = listing();
    auto state = std::make_shared<ScanState>();
    const float step = 1.0f / static_cast<float>(entries.size() + 2);
    const auto postStep = [&] {
        DispatchQueue::main().async([showPercent, step] {
            if (showPercent) showPercent(step);
        });
    };
    for (const URL& entry : entries) {
        postProgress(progress, entry.absoluteString(), 0);
        if (similarFilter(entry)) {
            const std::optional<URLResourceValues> values = entry.resourceValues(FolderInfo::keysToRead());
            // A package is one item of its application's (a photo library among them), never
            // walked for photos.
            if (values && values->isDirectory.value_or(false)) {
                if (!values->isPackage.value_or(false) && !MountsLeftOut::leavesOut(entry, moduleName))
                    state->walkFolder(entry);
            } else if (checkPicture(entry)) {
                state->updateData(entry);
            }
        }
        postStep();
    }

    // One completion on each of the five queues; the last of them to run hands over, after the
    // last hash is stored.
    auto finished = std::make_shared<std::atomic<int>>(0);
    const auto completion = [finished, table = state->table, tree = state->tree, progress, showPercent, done,
                             step] {
        if (finished->fetch_add(1) + 1 != 5) return;
        DispatchQueue::main().async([progress, showPercent, step] {
            if (progress) progress(localized("Analyzing Data"), 0);
            if (showPercent) showPercent(step);
        });
        DispatchQueue::global().async([table, tree, progress, showPercent, done] {
            analyzingData(table, tree, progress, showPercent, done);
        });
    };
    state->group.notify(state->queues[4], completion);
    for (std::size_t i = 0; i < 4; ++i)
        state->group.notify(state->queues[i], completion);
}

bool SimilarService::getHammingResult(std::uint64_t pic1, std::uint64_t pic2, std::int64_t threshold) {
    return BKTreeService::calculateHamming(pic1, pic2) < threshold;
}

bool SimilarService::inPictures(const std::string& folder) {
    return folder.find(FolderInfo::getUserHomeDirectory() + "/Pictures") != std::string::npos;
}

void SimilarService::analyzingData(std::shared_ptr<const HashTable> data,
                                   std::shared_ptr<BKTreeService> bkTree, Progress progress,
                                   ShowPercent showPercent, Done done) {
    const DispatchQueue queue("Similar-AnalyzingData-Serial-Queue1");
    queue.async([data, bkTree, progress, showPercent, done] {
        // Queried in path order, so the same photos give the same groups on every run.
        const std::vector<std::pair<std::string, std::uint64_t>> photos(data->begin(), data->end());
        auto result = std::make_shared<GroupTable>(queryGroups(
            photos, *bkTree, [] { return static_cast<int>(threshold.load()); }, inPictures(path())));
        DispatchQueue::main().async([result, progress, showPercent, done] {
            if (progress) progress(localized("Organize Data"), 0);
            organizeData(std::move(*result), progress, showPercent, done);
        });
    });
}

std::vector<Category> SimilarService::similarCategories(const GroupTable& result) {
    std::vector<Category> groups;
    for (const auto& [query, found] : result)
        groups.push_back(groupFor(query, found, static_cast<std::int64_t>(groups.size())));
    if (groups.empty()) groups.push_back(SimilarFolderInfo::emptyCategory());
    return groups;
}

void SimilarService::organizeData(GroupTable result, Progress progress, ShowPercent, Done done) {
    DispatchQueue::main().async([] { moduleGroups() = std::vector<Category>{}; });
    // The rows' values are read off the main queue: a scan of many groups keeps the window alive.
    DispatchQueue::global().async([result = std::move(result), progress, done] {
        auto groups = std::make_shared<std::vector<Category>>(similarCategories(result));
        DispatchQueue::main().async([groups, progress, done] {
            moduleGroups() = std::move(*groups);
            if (progress) progress(localized("Scan Done"), totalSize());
            if (done) done();
        });
    });
}

bool SimilarService::cleanSimilar(std::shared_ptr<CleanProtocol> cleanController) {
    // A photo unticked keeps the shot the ticked ones are of, while it is still the photo listed.
    return ModuleCleanService::cleanModule(moduleIndex, std::move(cleanController), {},
                                           CleanPlan::Groups::lookalikes);
}

std::int64_t SimilarService::totalSize() {
    const std::optional<std::vector<Category>>& groups = moduleGroups();
    if (!groups) return 0;
    std::vector<std::vector<std::string>> rows;
    std::unordered_map<std::string, std::int64_t> sizes;
    for (const Category& c : *groups) {
        std::vector<std::string>& paths = rows.emplace_back();
        for (const auto& row : c.files) {
            paths.push_back(row->url.absoluteString());
            sizes[paths.back()] = row->size;
        }
    }
    return removableSize(rows, [&](const std::string& url) { return sizes[url]; });
}

std::pair<std::int64_t, std::int64_t> SimilarService::calculateSizeAndNumber() {
    const std::optional<std::vector<Category>>& groups = moduleGroups();
    if (!groups) return {0, 0};
    std::int64_t bytes = 0, count = 0;
    std::unordered_set<std::string> seen;
    for (const Category& c : *groups)
        for (const auto& row : c.files) {
            if (row->checked != 1 || !seen.insert(row->url.absoluteString()).second) continue;
            ++count;
            bytes += row->size;
        }
    return {bytes, count};
}
