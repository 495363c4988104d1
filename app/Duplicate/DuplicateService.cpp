#include "app/Duplicate/DuplicateService.hpp"

#include "app/AppModuleService.hpp"
#include "app/Duplicate/DigestLanes.hpp"
#include "app/Duplicate/DuplicateFolderInfo.hpp"
#include "app/Duplicate/DuplicateHashProgress.hpp"
#include "app/Duplicate/DuplicateSieve.hpp"
#include "app/Duplicate/DuplicateSizeTable.hpp"
#include "app/Duplicate/FileHash.hpp"
#include "app/ListedNames.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/MountsLeftOut.hpp"
#include "app/SwitchLanguageService.hpp"
#include "platform/dispatch/DispatchGroup.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

namespace {

// The terms that mark each kind, in the order they are tried; `other` holds none of them.
const std::array<std::vector<std::string_view>, 4> kindTerms = {{
    {"MPEG-4", "movie"},
    {"MP3", "Waveform"},
    {"Portable Network Graphics image", "JPEG", "Graphics Interchange Format", "PNG"},
    {"Pages Publication", "Document"},
}};

// Every term is plain ASCII, so folding ASCII letters compares them as any locale would.
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool containsIgnoringCase(std::string_view text, std::string_view term) {
    return std::search(text.begin(), text.end(), term.begin(), term.end(),
                       [](char a, char b) { return fold(a) == fold(b); }) != text.end();
}

bool holdsTermOf(const std::string& type, std::size_t kind) {
    return std::any_of(kindTerms[kind].begin(), kindTerms[kind].end(),
                       [&](std::string_view term) { return containsIgnoringCase(type, term); });
}

// The URL of a listed file: its text as it stands when it parses, else the file URL of the path
// it decodes to; a text that decodes to no path names no file.
URL fileURL(const std::string& text) {
    if (auto url = URL::string(text); url && url->isFileURL()) return *url;
    const std::string path = Services::handleString(text);
    if (path.empty()) return FolderInfo::noneURL();
    return URL::fileURLWithPath(path, false);
}

// What a row and its group show of a file.
const std::vector<URLResourceKey>& rowKeys() {
    static const std::vector<URLResourceKey> keys = {
        URLResourceKey::localizedNameKey, URLResourceKey::fileSizeKey, URLResourceKey::effectiveIconKey,
        URLResourceKey::typeIdentifierKey, URLResourceKey::contentModificationDateKey};
    return keys;
}

// The row's keys and what tells, at clean time, whether the file is still the one listed.
const std::vector<URLResourceKey>& stampedRowKeys() {
    static const std::vector<URLResourceKey> keys = [] {
        std::vector<URLResourceKey> k = rowKeys();
        k.insert(k.end(), {URLResourceKey::isDirectoryKey, URLResourceKey::isRegularFileKey,
                           URLResourceKey::fileResourceIdentifierKey,
                           URLResourceKey::attributeModificationDateKey, URLResourceKey::linkCountKey});
        return k;
    }();
    return keys;
}

// fileURL for a text the caller gives up: a file URL text becomes the URL without a copy.
URL takenURL(std::string&& text) {
    if (text.starts_with("file:"))
        if (std::optional<URL> url = URL::string(std::move(text))) return *url;
    return fileURL(text);
}

ImageHandle iconOr(const std::optional<URLResourceValues>& values) {
    if (values && values->effectiveIcon) return *values->effectiveIcon;
    return ImageHandle::named(DuplicateService::defaultIcon);
}

std::shared_ptr<FolderInfo> rowFor(std::int64_t findex, URL url, const std::optional<URLResourceValues>& v) {
    return std::make_shared<FolderInfo>(findex, v && v->localizedName ? *v->localizedName : "file", iconOr(v),
                                        v && v->fileSize ? *v->fileSize : 0, ColorState(), false,
                                        v && v->contentModificationDate ? *v->contentModificationDate
                                                                        : Date::now(),
                                        std::move(url), false, FolderInfo::NodeList{}, false, 0);
}

FileResourceIdentifier identityOf(const DuplicateSizeTable::Seen& seen) {
    return {seen.identity.first, seen.identity.second, seen.birth};
}

// One file of a group: its URL text and, when the walk listed it, its size and what the walk
// read of it.
struct Copy {
    std::string text;
    std::int64_t size = 0;
    std::optional<DuplicateSizeTable::Listed> listed;
};

// The group of the copies, its rows in descending order of their URL texts; it takes its title,
// size, type and picture from the values its first row was made of. A copy the walk listed is
// shown with what the walk read of it, and its row's identity goes to `identities`; any other
// file is looked at now.
Category groupFor(std::vector<Copy> copies, std::int64_t finder,
                  DuplicateService::ListedIdentities* identities) {
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) { return a.text > b.text; });
    Category c;
    c.files.reserve(copies.size());
    std::optional<URLResourceValues> first;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        Copy& copy = copies[i];
        URL url = takenURL(std::move(copy.text));
        std::optional<URLResourceValues> v =
            copy.listed ? URLResourceValues::ofListedFile(copy.listed->path, copy.size, copy.listed->modified,
                                                          identityOf(*copy.listed), rowKeys())
                        : url.resourceValues(stampedRowKeys());
        c.files.push_back(rowFor(static_cast<std::int64_t>(i), std::move(url), v));
        FolderInfo& row = *c.files.back();
        if (copy.listed) {
            // The walk takes regular files only. The clean goes by what the walk saw of the
            // file, so one edited since then shows as changed.
            row.listedType = ItemStamp::Type::regular;
            row.identity = identityOf(*copy.listed);
            row.statusChanged = copy.listed->statusChanged;
            row.listedLinks =
                static_cast<std::uint16_t>(std::min<std::uint32_t>(copy.listed->links, UINT16_MAX));
        } else if (v) {
            row.takeIdentity(*v);
        }
        if (copy.listed && identities) identities->emplace_back(c.files.back(), copy.listed->identity);
        if (i == 0) first = std::move(v);
    }
    c.title = first && first->localizedName ? *first->localizedName : "file";
    c.image = DuplicateService::defaultIcon;
    c.size = first && first->fileSize ? *first->fileSize : 0;
    c.description = std::to_string(copies.size()) + " Item Files";
    c.url = FolderUrl("");
    c.type = first && first->typeIdentifier ? *first->typeIdentifier : "other";
    c.state = 0;
    c.realImage = iconOr(first);
    c.finder = finder;
    return c;
}

std::optional<std::vector<Category>>& moduleGroups() {
    return AppModuleService::appModules()[static_cast<std::size_t>(DuplicateService::moduleIndex)].categories;
}

} // namespace

namespace {

// One group per list of texts, in their order, made in slices over the pool since each row reads
// its file's values. Each list is freed once its rows are made.
std::vector<Category> groupsOf(std::vector<std::vector<std::string>> lists) {
    constexpr std::size_t slice = 256;
    std::vector<Category> groups(lists.size());
    DispatchQueue::concurrentPerform(
        (lists.size() + slice - 1) / slice, std::thread::hardware_concurrency(), [&](std::size_t s) {
            for (std::size_t i = s * slice; i < std::min(lists.size(), (s + 1) * slice); ++i) {
                std::vector<Copy> copies;
                copies.reserve(lists[i].size());
                for (std::string& text : lists[i])
                    copies.push_back({std::move(text), 0, std::nullopt});
                lists[i] = {};
                groups[i] = groupFor(std::move(copies), static_cast<std::int64_t>(i), nullptr);
            }
        });
    return groups;
}

// The module's groups emptied on the main queue, before the new ones are made.
void emptyGroups() {
    DispatchQueue::main().async([] { moduleGroups() = std::vector<Category>{}; });
}

// The new groups published on the main queue, and done called there.
void publish(std::vector<Category> groups, DuplicateService::Done done) {
    auto made = std::make_shared<std::vector<Category>>(std::move(groups));
    DispatchQueue::main().async([made, done = std::move(done)] {
        moduleGroups() = std::move(*made);
        if (done) done();
    });
}

} // namespace

std::vector<Category> DuplicateService::duplicateCategories(const DigestMap& MD5AndPath) {
    std::vector<std::vector<std::string>> lists;
    for (const auto& [digest, texts] : MD5AndPath)
        if (texts.size() >= 2) lists.push_back(texts);
    return groupsOf(std::move(lists));
}

void DuplicateService::organizeData(DigestMap MD5AndPath, Progress, ShowPercent, Done done) {
    emptyGroups();
    DispatchQueue::global().async([map = std::move(MD5AndPath), done = std::move(done)]() mutable {
        // The same as duplicateCategories, but the lists move into the groups rather than copied.
        std::vector<std::vector<std::string>> lists;
        for (auto& [digest, texts] : map)
            if (texts.size() >= 2) lists.push_back(std::move(texts));
        map.clear();
        publish(groupsOf(std::move(lists)), std::move(done));
    });
}

bool DuplicateService::isKind(const std::string& type, duplicateKind kind) {
    if (kind == duplicateKind::other) {
        for (std::size_t k = 0; k < kindTerms.size(); ++k)
            if (holdsTermOf(type, k)) return false;
        return true;
    }
    return holdsTermOf(type, static_cast<std::size_t>(kind));
}

std::vector<Category> DuplicateService::filterFile(const std::vector<Category>& groups, duplicateKind kind) {
    std::vector<Category> out;
    for (const Category& c : groups)
        if (isKind(c.type, kind)) out.push_back(c);
    if (out.empty()) out.push_back(DuplicateFolderInfo::emptyCategory());
    return out;
}

std::vector<Category> DuplicateService::filterFile(duplicateKind kind) {
    const std::optional<std::vector<Category>>& groups = moduleGroups();
    return filterFile(groups ? *groups : std::vector<Category>{}, kind);
}

std::int64_t DuplicateService::freedSize(const std::vector<Category>& groups) {
    using Identity = std::pair<std::uint64_t, std::uint64_t>;
    // Per file: its size and whether some listed link to it stays.
    struct File {
        std::int64_t size = 0;
        bool kept = false;
    };
    std::map<Identity, File> linked;
    std::set<std::string> counted;
    std::int64_t loose = 0;
    for (const Category& c : groups)
        for (const auto& row : c.files) {
            const bool ticked = row->checked == 1;
            std::optional<Identity> identity = listedIdentity(row);
            if (!identity) {
                if (const auto stamp = FileManager::defaultManager().stampOfItem(row->url.path()))
                    identity = Identity{stamp->device, stamp->inode};
            }
            if (!identity) {
                if (ticked && counted.insert(row->url.absoluteString()).second) loose += row->size;
                continue;
            }
            File& f = linked[*identity];
            f.size = row->size;
            f.kept = f.kept || !ticked;
        }
    std::int64_t total = loose;
    for (const auto& [id, f] : linked)
        if (!f.kept) total += f.size;
    return total;
}

namespace {

// One top-level entry's candidates, each with the identity the walk saw it with.
struct EntryBatch {
    DuplicateSizeTable table;
};

// Whether a name holds no entry of the skip list.
bool outsideSkipList(std::string_view name) {
    return std::none_of(DuplicateService::Back_List.begin(), DuplicateService::Back_List.end(),
                        [&](const std::string& entry) { return name.find(entry) != std::string_view::npos; });
}

// What the walk reads of each entry, all in its one look at it: what tells a candidate, what its row
// will show and what tells at clean time that the file is still the one listed.
const std::vector<URLResourceKey>& walkKeys() {
    static const std::vector<URLResourceKey> keys = {URLResourceKey::fileSizeKey,
                                                     URLResourceKey::isRegularFileKey,
                                                     URLResourceKey::fileResourceIdentifierKey,
                                                     URLResourceKey::pathKey,
                                                     URLResourceKey::contentModificationDateKey,
                                                     URLResourceKey::attributeModificationDateKey,
                                                     URLResourceKey::linkCountKey};
    return keys;
}

// What the scan reads of a top-level entry: what every scanner reads, and what the walk reads.
const std::vector<URLResourceKey>& entryKeys() {
    static const std::vector<URLResourceKey> keys = [] {
        std::vector<URLResourceKey> k = FolderInfo::keysToRead();
        for (URLResourceKey key : walkKeys())
            if (std::find(k.begin(), k.end(), key) == k.end()) k.push_back(key);
        return k;
    }();
    return keys;
}

constexpr DirectoryEnumerationOptions walkOptions = DirectoryEnumerationOptions::skipsHiddenFiles |
                                                    DirectoryEnumerationOptions::skipsPackageDescendants |
                                                    MountsLeftOut::walkOption;

// How the finder names itself where it tells what it left out.
constexpr const char* moduleName = "Duplicates";

// A regular file above the limit joins the batch under its exact size.
void takeIfCandidate(const std::optional<URLResourceValues>& v, const URL& url, std::int64_t limit,
                     EntryBatch& batch) {
    if (!v || !v->isRegularFile.value_or(false)) return;
    const std::int64_t bytes = v->fileSize.value_or(0);
    if (bytes <= limit) return;
    if (v->path && v->fileResourceIdentifier && v->contentModificationDate) {
        // A status-change date not read is none at all, which no file matches at clean time.
        DuplicateSizeTable::Seen seen;
        seen.identity = {v->fileResourceIdentifier->device, v->fileResourceIdentifier->inode};
        seen.birth = v->fileResourceIdentifier->birth;
        seen.modified = *v->contentModificationDate;
        seen.statusChanged = v->attributeModificationDate.value_or(Date());
        seen.links =
            static_cast<std::uint32_t>(std::clamp<std::int64_t>(v->linkCount.value_or(0), 0, UINT32_MAX));
        batch.table.add(bytes, url.absoluteString(), *v->path, seen);
    } else {
        batch.table.add(bytes, url.absoluteString());
    }
}

// The candidates below one top-level folder, the skip list keeping the walk out of what it names.
void walkFolder(const URL& folder, std::int64_t limit, EntryBatch& batch) {
    std::unique_ptr<DirectoryEnumerator> walk = FileManager::defaultManager().enumerator(
        folder, walkKeys(), walkOptions, MountsLeftOut::teller(moduleName));
    if (!walk) return;
    // The top-level entries are walked on a few threads at once: one read-ahead helper keeps each
    // walk fed, and more would only stat entries side by side in the kernel.
    walk->limitReadAheadHelpers(1);
    while (std::optional<URL> item = walk->nextObject()) {
        // The skip list is tried on the name the values hold, which the walk already has as it is
        // on disk, rather than on one decoded again from the URL.
        std::optional<URLResourceValues> values = walk->resourceValues(walkKeys());
        const bool kept =
            values && values->path
                ? outsideSkipList(std::string_view(*values->path).substr(values->path->rfind('/') + 1))
                : DuplicateService::duplicateFilter(*item);
        if (!kept) {
            walk->skipDescendants();
            continue;
        }
        takeIfCandidate(values, *item, limit, batch);
    }
}

// The top-level entries of one scan, walked in their order by the scan's thread while helpers
// on the pool walk the entries after it; the scan's thread takes an entry no helper has begun,
// and waits only for one that a helper is walking, so it ends however busy the pool is.
class Listing {
public:
    Listing(std::vector<URL> entries, std::int64_t limit)
        : entries_(std::move(entries)), batches_(entries_.size()),
          states_(std::make_unique<std::atomic<int>[]>(entries_.size())), limit_(limit) {}

    const std::vector<URL>& entries() const { return entries_; }

    static void help(const std::shared_ptr<Listing>& listing, std::size_t helpers) {
        for (std::size_t h = 0; h < helpers; ++h)
            DispatchQueue::global().async([listing] {
                for (std::size_t i; (i = listing->next_.fetch_add(1)) < listing->entries_.size();)
                    listing->walkIfWaiting(i);
            });
    }

    // The candidates of entry i, once it has been walked, by this thread or a helper.
    EntryBatch take(std::size_t i) {
        if (!walkIfWaiting(i)) {
            std::unique_lock lock(mutex_);
            walked_.wait(lock, [&] { return states_[i].load() == walkedState; });
        }
        return std::move(batches_[i]);
    }

private:
    static constexpr int waitingState = 0, walkingState = 1, walkedState = 2;

    bool walkIfWaiting(std::size_t i) {
        int waiting = waitingState;
        if (!states_[i].compare_exchange_strong(waiting, walkingState)) return false;
        const URL& entry = entries_[i];
        if (DuplicateService::duplicateFilter(entry)) {
            const std::optional<URLResourceValues> values = entry.resourceValues(entryKeys());
            // A package is one item of its application's, never walked for copies.
            if (values && values->isDirectory.value_or(false)) {
                if (!values->isPackage.value_or(false) && !MountsLeftOut::leavesOut(entry, moduleName))
                    walkFolder(entry, limit_, batches_[i]);
            } else {
                takeIfCandidate(values, entry, limit_, batches_[i]);
            }
        }
        {
            std::lock_guard lock(mutex_);
            states_[i] = walkedState;
        }
        walked_.notify_all();
        return true;
    }

    std::vector<URL> entries_;
    std::vector<EntryBatch> batches_; // entry i's written by whoever walks it
    std::unique_ptr<std::atomic<int>[]> states_;
    std::int64_t limit_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable walked_;
};

std::string localized(const std::string& key) {
    const std::optional<Bundle>& bundle = SwitchLanguageService::bundle;
    return bundle ? bundle->localizedString(key, key, "English") : key;
}

// The helpers beside the calling thread in the stages that open files: the kernel keeps one table
// of open files for the process, and past a few threads opening at once every open costs more.
constexpr unsigned fileHelpers = 2;

// Sizes handed to one task together: enough files that a task is worth its hand-over, few
// files or bytes enough that the tasks spread over the pool.
constexpr std::size_t filesPerTask = 64;
constexpr std::int64_t bytesPerTask = 16 << 20;

// A size of files this large is a task of its own: such a task opens a few files and spends its
// time reading them, which scales with threads as opens do not, so these tasks run first, the
// largest first, on more helpers. Their groups are digested as they are compared: digested at the
// end, many in step, one of each group would be read again, and the largest alone would take as
// long as all the comparing, at the pace of one lane.
constexpr std::int64_t largeFile = 16 << 20;
constexpr unsigned largeHelpers = 7;

// Read buffers for the sieving tasks, lent to one task at a time and freed with the stage.
class Workspaces {
public:
    std::unique_ptr<DuplicateSieve::Workspace> take() {
        std::lock_guard lock(mutex_);
        if (free_.empty()) return std::make_unique<DuplicateSieve::Workspace>();
        std::unique_ptr<DuplicateSieve::Workspace> w = std::move(free_.back());
        free_.pop_back();
        return w;
    }
    void give(std::unique_ptr<DuplicateSieve::Workspace> w) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(w));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<DuplicateSieve::Workspace>> free_;
};

// The groups of copies one sieving task found: for each its digest, its size and where the
// positions of its files in the table stand in `positions`. Kept in two flat lists, not an object
// a group, so a task's findings take a few blocks of memory whichever thread made them.
struct Hits {
    enum class Digest : char { pending, made, unreadable };
    struct Group {
        std::array<char, 32> digest;
        std::int64_t size;
        std::size_t first, count; // in positions
        Digest state = Digest::pending;
    };
    std::vector<Group> groups;
    std::vector<std::size_t> positions;
    // Of each group, while the task's workspace holds them whole; empty once let go of.
    std::vector<std::string_view> contents;
};

// The path of an entry's file, to open it by.
std::string pathOf(const DuplicateSizeTable::Entry& entry) {
    std::optional<DuplicateSizeTable::Listed> listed = DuplicateSizeTable::listed(entry);
    return listed ? std::move(listed->path) : takenURL(DuplicateSizeTable::text(entry)).path();
}

// A group of equal contents with each file in it under no more names than it has: a file the walk
// met twice under one name is no copy of itself. Nothing when fewer than two names are left.
std::optional<DuplicateSieve::Group> namesOfFiles(const DuplicateSieve::Group& group,
                                                  const DuplicateSizeTable::Entries& entries,
                                                  std::size_t first, const std::vector<std::string>& paths) {
    ListedNames names;
    DuplicateSieve::Group kept = group;
    std::erase_if(kept.files, [&](std::size_t i) {
        const std::optional<DuplicateSizeTable::Seen> seen = DuplicateSizeTable::seen(entries[first + i]);
        if (!seen) return false;
        // The names the walk read with the file, else a look at it now.
        return seen->links > 0 ? !names.admits(seen->identity, seen->links)
                               : !names.admits(seen->identity, paths[i]);
    });
    if (kept.files.size() < 2) return std::nullopt;
    return kept;
}

// The groups of copies among the entries of one size, which start at `first` in the table; those
// that come with their digest have it.
void sieve(const DuplicateSizeTable::Entries& entries, std::size_t first, std::size_t count,
           DuplicateSieve::Workspace& workspace, Hits& hits) {
    std::vector<std::string> paths;
    paths.reserve(count);
    // The records of the sizes after this one are fetched while this one's are read, the entries
    // of a task's sizes standing next to each other.
    constexpr std::size_t ahead = 8;
    for (std::size_t i = first; i < first + count; ++i) {
        if (i + 2 * ahead < entries.size()) DuplicateSizeTable::prefetch(entries[i + 2 * ahead]);
        if (i + ahead < entries.size()) DuplicateSizeTable::prefetchFolder(entries[i + ahead]);
        paths.push_back(pathOf(entries[i]));
    }
    const DuplicateSieve::Digests digests =
        entries[first].size >= largeFile ? DuplicateSieve::Digests::asRead : DuplicateSieve::Digests::later;
    for (const DuplicateSieve::Group& found :
         DuplicateSieve::groupsOfEqualContents(paths, entries[first].size, workspace, digests)) {
        const std::optional<DuplicateSieve::Group> group = namesOfFiles(found, entries, first, paths);
        if (!group) continue;
        const DuplicateSieve::Group& g = *group;
        hits.groups.push_back({{}, entries[first].size, hits.positions.size(), g.files.size()});
        if (g.digest.size() == hits.groups.back().digest.size()) {
            std::copy(g.digest.begin(), g.digest.end(), hits.groups.back().digest.begin());
            hits.groups.back().state = Hits::Digest::made;
        }
        hits.contents.push_back(g.contents);
        for (std::size_t i : g.files)
            hits.positions.push_back(first + i);
    }
}

// What every sieving task found, gathered under a lock. Its lists come straight from the system:
// tasks on many threads fill them and another thread lets them go, and memory of the allocator's
// freed on another thread waits for its own thread to take it in.
struct Store {
    std::mutex mutex;
    std::vector<Hits::Group, PageAllocator<Hits::Group>> groups;
    std::vector<std::size_t, PageAllocator<std::size_t>> positions;

    void take(const Hits& hits) {
        std::lock_guard lock(mutex);
        const std::size_t offset = positions.size();
        positions.insert(positions.end(), hits.positions.begin(), hits.positions.end());
        for (Hits::Group g : hits.groups) {
            g.first += offset;
            groups.push_back(g);
        }
    }
};

// Takes the digests made for the groups at `indices`; a group with none cannot be read through.
template <class Groups>
void takeDigests(Groups& groups, const std::vector<std::size_t>& indices,
                 const std::vector<std::string>& digests) {
    for (std::size_t k = 0; k < indices.size(); ++k) {
        Hits::Group& g = groups[indices[k]];
        if (digests[k].size() != g.digest.size()) {
            g.state = Hits::Digest::unreadable;
            continue;
        }
        std::copy(digests[k].begin(), digests[k].end(), g.digest.begin());
        g.state = Hits::Digest::made;
    }
}

// The digests of the groups at `indices`, each that of the group's first file, made together so
// the files are digested many at a time.
template <class Groups, class Positions>
void digestOnDisk(Groups& groups, const Positions& positions, const DuplicateSizeTable::Entries& entries,
                  const std::vector<std::size_t>& indices, DigestLanes::Buffers& buffers) {
    std::vector<std::string> paths;
    paths.reserve(indices.size());
    for (std::size_t i : indices)
        paths.push_back(pathOf(entries[positions[groups[i].first]]));
    takeDigests(groups, indices, DigestLanes::md5OfFiles(paths, buffers));
}

template <class Groups> std::vector<std::size_t> pendingOf(const Groups& groups) {
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].state == Hits::Digest::pending) pending.push_back(i);
    return pending;
}

// Groups a sieving task found are digested by the task itself: those whose contents it still holds
// from memory, the others from their files when they are enough to fill the digest's lanes, while
// the files are fresh in the system's caches.
constexpr std::size_t groupsDigestedAtOnce = 4;

// Past this many bytes of contents held, a task digests them before it sieves on, so the room
// its workspace keeps for them stays small.
constexpr std::size_t heldBeforeDigests = 256 * 1024;

// Digests the groups whose contents the task's workspace holds, and lets go of those.
void digestHeld(Hits& hits, DuplicateSieve::Workspace& workspace) {
    std::vector<std::size_t> held;
    std::vector<std::string_view> messages;
    for (std::size_t i : pendingOf(hits.groups))
        if (DuplicateSieve::holdsWholeFile(hits.contents[i], hits.groups[i].size)) {
            held.push_back(i);
            messages.push_back(hits.contents[i]);
        }
    takeDigests(hits.groups, held, DigestLanes::md5OfBytes(messages, workspace.digests()));
    std::fill(hits.contents.begin(), hits.contents.end(), std::string_view());
    workspace.letGoOfHeld();
}

void digestInTask(Hits& hits, const DuplicateSizeTable::Entries& entries,
                  DuplicateSieve::Workspace& workspace) {
    digestHeld(hits, workspace);
    const std::vector<std::size_t> onDisk = pendingOf(hits.groups);
    if (onDisk.size() >= groupsDigestedAtOnce)
        digestOnDisk(hits.groups, hits.positions, entries, onDisk, workspace.digests());
}

// The digests of the groups the tasks left pending, many at a time on a few threads; a
// group whose first file can no longer be read through is dropped.
void digestGroups(Store& store, const DuplicateSizeTable::Entries& entries) {
    constexpr std::size_t perTask = 512;
    const std::vector<std::size_t> pending = pendingOf(store.groups);
    DispatchQueue::concurrentPerform(
        (pending.size() + perTask - 1) / perTask, fileHelpers, [&](std::size_t t) {
            const auto from = pending.begin() + static_cast<std::ptrdiff_t>(t * perTask);
            const auto to =
                pending.begin() + static_cast<std::ptrdiff_t>(std::min(pending.size(), (t + 1) * perTask));
            DigestLanes::Buffers buffers;
            digestOnDisk(store.groups, store.positions, entries, std::vector<std::size_t>(from, to), buffers);
        });
    std::erase_if(store.groups, [](const Hits::Group& g) { return g.state != Hits::Digest::made; });
}

// The groups of what the tasks found in the order of their digests, `finder` numbering them
// from 0. Two groups of one digest hold different sizes, and so different contents: each stays a
// group of its own. The copies' entries are first taken into a table of their own, so the walk's
// table goes before the rows are made; the rows are then made in slices over a few pool threads.
// The identities the rows were listed with go to `identities`, when there is one to fill.
std::vector<Category> groupsOfHits(Store& found, std::shared_ptr<DuplicateSizeTable> listing,
                                   DuplicateService::ListedIdentities* identities) {
    std::sort(found.groups.begin(), found.groups.end(), [](const Hits::Group& a, const Hits::Group& b) {
        return a.digest != b.digest ? a.digest < b.digest : a.size < b.size;
    });
    // Copies too many to compare side by side come as groups of one digest and size: one group.
    std::vector<std::size_t> firstRow(1, 0), positions;
    positions.reserve(found.positions.size());
    for (std::size_t i = 0; i < found.groups.size(); ++i) {
        const Hits::Group& g = found.groups[i];
        const bool joins =
            i > 0 && g.digest == found.groups[i - 1].digest && g.size == found.groups[i - 1].size;
        positions.insert(positions.end(), found.positions.begin() + static_cast<std::ptrdiff_t>(g.first),
                         found.positions.begin() + static_cast<std::ptrdiff_t>(g.first + g.count));
        if (joins)
            firstRow.back() = positions.size();
        else
            firstRow.push_back(positions.size());
    }
    found.groups = {};
    found.positions = {};
    // The rows are made in slices of groups, each from a table of its own copies that goes once
    // they are made.
    constexpr std::size_t slice = 512, makers = 3;
    const std::size_t count = firstRow.size() - 1;
    std::vector<DuplicateSizeTable> copies;
    for (std::size_t from = 0; from < count; from += slice) {
        const std::size_t to = std::min(count, from + slice);
        copies.push_back(DuplicateSizeTable::copyOf(
            *listing,
            std::vector<std::size_t>(positions.begin() + static_cast<std::ptrdiff_t>(firstRow[from]),
                                     positions.begin() + static_cast<std::ptrdiff_t>(firstRow[to]))));
    }
    positions = {};
    listing.reset();

    // Few threads: each keeps partly used blocks of memory for the rows it makes.
    std::vector<Category> groups(count);
    if (identities) identities->assign(firstRow.back(), {});
    DispatchQueue::concurrentPerform(copies.size(), makers, [&](std::size_t s) {
        DuplicateService::ListedIdentities listed;
        const DuplicateSizeTable own = std::move(copies[s]);
        for (std::size_t i = s * slice; i < std::min(count, (s + 1) * slice); ++i) {
            std::vector<Copy> files;
            files.reserve(firstRow[i + 1] - firstRow[i]);
            for (std::size_t row = firstRow[i]; row < firstRow[i + 1]; ++row) {
                const DuplicateSizeTable::Entry& entry = own.entries()[row - firstRow[s * slice]];
                files.push_back(
                    {DuplicateSizeTable::text(entry), entry.size, DuplicateSizeTable::listed(entry)});
            }
            listed.clear();
            groups[i] =
                groupFor(std::move(files), static_cast<std::int64_t>(i), identities ? &listed : nullptr);
            if (identities)
                std::copy(listed.begin(), listed.end(),
                          identities->begin() + static_cast<std::ptrdiff_t>(firstRow[i]));
        }
    });
    // The places of rows the walk did not list stay empty.
    if (identities) {
        const std::weak_ptr<FolderInfo> none;
        std::erase_if(*identities, [&](const auto& entry) {
            return !entry.first.owner_before(none) && !none.owner_before(entry.first);
        });
    }
    return groups;
}

// The analysis stage, on the calling thread: every size of two or more files is sieved for copies
// on the global pool, a few sizes a task, and what the tasks find is gathered in one store. The
// groups come out the same whatever order the tasks end in: they are put in digest order at the
// end and a group's rows are sorted when it is built. The rows are made once every size is
// sieved, from what the table holds of their files; the table goes before they are made.
void sieveTable(std::shared_ptr<DuplicateSizeTable> table,
                std::shared_ptr<DuplicateService::ListedIdentities> identities,
                DuplicateService::Progress progress, DuplicateService::ShowPercent showPercent,
                DuplicateService::Done done) {
    Store store;
    // The last scan's groups go before the new ones are made, so the two are never held at once.
    emptyGroups();
    table->sortBySize();
    const DuplicateSizeTable::Entries& entries = table->entries();

    // Runs of one size, as [first, end) positions in the sorted entries, a few to a task.
    using Runs = std::vector<std::pair<std::size_t, std::size_t>>;
    std::vector<Runs> tasks(1);
    std::size_t files = 0;
    std::int64_t bytes = 0, hashable = 0;
    for (std::size_t first = 0, end = 0; first < entries.size(); first = end) {
        end = first + 1;
        while (end < entries.size() && entries[end].size == entries[first].size)
            ++end;
        if (end - first < 2) continue;
        if (files >= filesPerTask || bytes >= bytesPerTask || entries[first].size >= largeFile) {
            tasks.emplace_back();
            files = 0;
            bytes = 0;
        }
        tasks.back().emplace_back(first, end);
        files += end - first;
        bytes += entries[first].size * static_cast<std::int64_t>(end - first);
        hashable += entries[first].size * static_cast<std::int64_t>(end - first);
    }
    // The share of the stage done goes by the bytes of the sizes sieved, copies or not.
    auto hashed = std::make_shared<DuplicateHashProgress>(hashable, showPercent);
    std::size_t small = tasks.size();
    while (small > 0 && !tasks[small - 1].empty() &&
           entries[tasks[small - 1].front().first].size >= largeFile)
        --small;
    {
        Workspaces workspaces;
        const auto sieveTask = [&](std::size_t t) {
            Hits hits;
            std::unique_ptr<DuplicateSieve::Workspace> workspace = workspaces.take();
            for (const auto& [first, end] : tasks[t]) {
                sieve(entries, first, end - first, *workspace, hits);
                if (workspace->heldBytes() > heldBeforeDigests) digestHeld(hits, *workspace);
                hashed->advance(entries[first].size * static_cast<std::int64_t>(end - first));
            }
            digestInTask(hits, entries, *workspace);
            workspaces.give(std::move(workspace));
            if (!hits.groups.empty()) store.take(hits);
        };
        DispatchQueue::concurrentPerform(tasks.size() - small, largeHelpers,
                                         [&](std::size_t i) { sieveTask(tasks.size() - 1 - i); });
        DispatchQueue::concurrentPerform(small, fileHelpers, sieveTask);
    }
    tasks = {};

    digestGroups(store, entries);
    hashed->finish();
    DispatchQueue::main().async([progress] {
        if (progress) progress(localized("Collating data"), 0);
    });
    std::vector<Category> groups = groupsOfHits(store, std::move(table), identities.get());
    publish(std::move(groups), std::move(done));
}

} // namespace

std::string DuplicateService::path() {
    {
        std::lock_guard lock(pathMutex_);
        if (path_) return *path_;
    }
    return FolderInfo::offeredScanFolder("Documents");
}

void DuplicateService::setPath(std::string folder) {
    std::lock_guard lock(pathMutex_);
    // No folder gives the choice back: the folder offered.
    if (folder.empty())
        path_.reset();
    else
        path_ = std::move(folder);
}

std::int64_t DuplicateService::byteLimit(std::int64_t kilobytes) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max() / 1024;
    return std::clamp(kilobytes, -most, most) * 1024;
}

bool DuplicateService::duplicateFilter(const URL& pr) {
    return outsideSkipList(pr.lastPathComponent());
}

void DuplicateService::scan(Progress progress, ShowPercent showPercent, Done scanDone) {
    // The module is being cleaned: its rows are about to change under the engine.
    if (!ModuleCleanService::beginScan(moduleIndex, progress, showPercent, scanDone)) return;
    // Runs on the main queue right after the groups are published.
    auto identities = std::make_shared<ListedIdentities>();
    Done done = [scanDone, identities] {
        takeListedIdentities(std::move(*identities));
        ModuleCleanService::endScan(moduleIndex);
        if (scanDone) scanDone();
    };
    const DispatchQueue queue("Duplicate-Queue");
    const DispatchGroup group;
    // No folder to scan yet (the home is not there either) lists nothing.
    const std::string scanned = path();
    auto table = std::make_shared<DuplicateSizeTable>();
    auto listing = std::make_shared<Listing>(
        scanned.empty() ? std::vector<URL>{}
                        : FileManager::defaultManager()
                              .contentsOfDirectory(URL::fileURLWithPath(scanned, true),
                                                   FolderInfo::keysToRead(), walkOptions)
                              .value_or(std::vector<URL>{}),
        byteLimit(size.load()));
    const std::vector<URL>& entries = listing->entries();
    const float step = 1.0f / static_cast<float>(entries.size() + 2);
    const auto postStep = [&] {
        DispatchQueue::main().async([showPercent, step] {
            if (showPercent) showPercent(step);
        });
    };
    if (entries.size() > 1) Listing::help(listing, std::min<std::size_t>(entries.size() - 1, fileHelpers));

    for (std::size_t i = 0; i < entries.size(); ++i) {
        DispatchQueue::main().async([progress, text = entries[i].absoluteString()] {
            if (progress) progress(text, 0);
        });
        EntryBatch batch = listing->take(i);
        // One store step per top-level entry rather than per file: the table ends the same, in
        // the walk's order, with far fewer hand-overs.
        if (!batch.table.empty())
            queue.async(group, [table, batch = std::make_shared<EntryBatch>(std::move(batch))] {
                table->append(std::move(batch->table));
            });
        postStep();
    }

    // The hashing stage weighs as much as the listing: its own steps, which add up to one, are
    // scaled to the listing's (n + 1) / (n + 2), so the whole scan adds up to twice that.
    const float listed = step * static_cast<float>(entries.size() + 1);
    ShowPercent hashing = [showPercent, listed](float share) {
        if (showPercent) showPercent(share * listed);
    };
    // The table is handed on rather than shared, so it goes as soon as the sieve lets it go.
    group.notify(queue, [table, identities, progress, showPercent, hashing, done, step]() mutable {
        DispatchQueue::main().async([progress, showPercent, step] {
            if (progress) progress(localized("Analyzing Data"), 0);
            if (showPercent) showPercent(step);
        });
        DispatchQueue::global().async(
            [table = std::move(table), identities, progress, hashing, done]() mutable {
                sieveTable(std::move(table), identities, progress, hashing, done);
            });
    });
}

void DuplicateService::analysisSizeAndPathData(SizeMap sizeAndPath, Progress progress,
                                               ShowPercent showPercent, Done done) {
    auto table = std::make_shared<DuplicateSizeTable>();
    for (const auto& [bytes, texts] : sizeAndPath)
        for (const std::string& text : texts)
            table->add(bytes, text);
    sizeAndPath.clear();
    DispatchQueue::global().async([table = std::move(table), progress = std::move(progress),
                                   showPercent = std::move(showPercent), done = std::move(done)]() mutable {
        sieveTable(std::move(table), nullptr, std::move(progress), std::move(showPercent), std::move(done));
    });
}

std::optional<DuplicateService::duplicateKind> DuplicateService::kind(int rawValue) {
    if (rawValue < 0 || rawValue > static_cast<int>(duplicateKind::other)) return std::nullopt;
    return static_cast<duplicateKind>(rawValue);
}

std::vector<DuplicateService::ListedFile> DuplicateService::tickedFiles(const std::vector<Category>& groups) {
    using Identity = std::pair<std::uint64_t, std::uint64_t>;
    struct Entry {
        ListedFile file;
        bool ticked = false;
    };
    std::map<Identity, Entry> files;
    for (const Category& c : groups)
        for (const auto& row : c.files) {
            const std::string path = row->url.path();
            const std::optional<FileManager::Stamp> stamp = FileManager::defaultManager().stampOfItem(path);
            if (!stamp) continue;
            Entry& e = files[{stamp->device, stamp->inode}];
            e.file.size = row->size;
            if (std::find(e.file.paths.begin(), e.file.paths.end(), path) == e.file.paths.end())
                e.file.paths.push_back(path);
            e.ticked = e.ticked || row->checked == 1;
        }
    std::vector<ListedFile> out;
    for (auto& [id, e] : files)
        if (e.ticked) out.push_back(std::move(e.file));
    return out;
}

std::int64_t DuplicateService::freedSize(const std::vector<ListedFile>& files) {
    std::int64_t total = 0;
    for (const ListedFile& f : files) {
        const bool left = std::any_of(f.paths.begin(), f.paths.end(), [](const std::string& path) {
            return FileManager::defaultManager().itemExists(path);
        });
        if (!left) total += f.size;
    }
    return total;
}

bool DuplicateService::cleanDuplicate(std::shared_ptr<CleanProtocol> cleanController) {
    return ModuleCleanService::cleanModule(moduleIndex, std::move(cleanController), {},
                                           CleanPlan::Groups::copies);
}

std::string DuplicateService::dataConversionToMD5String(const std::string& data) {
    if (data.size() >= 4'294'967'295u) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr) != 1) return {};
    return FileHash::hexText(digest, length);
}

void DuplicateService::takeListedIdentities(ListedIdentities listed) {
    listedIdentities_ = std::move(listed);
    std::sort(listedIdentities_.begin(), listedIdentities_.end(),
              [](const auto& a, const auto& b) { return a.first.owner_before(b.first); });
    listedIdentities_.shrink_to_fit();
}

std::optional<std::pair<std::uint64_t, std::uint64_t>>
DuplicateService::listedIdentity(const std::shared_ptr<FolderInfo>& row) {
    const auto found = std::lower_bound(
        listedIdentities_.begin(), listedIdentities_.end(), row,
        [](const auto& entry, const std::shared_ptr<FolderInfo>& r) { return entry.first.owner_before(r); });
    if (found == listedIdentities_.end() || row.owner_before(found->first)) return std::nullopt;
    return found->second;
}
