#include "app/DuplicateService.hpp"

#include "app/AppModuleService.hpp"
#include "app/DuplicateFolderInfo.hpp"
#include "app/DuplicateHashProgress.hpp"
#include "app/FileHash.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/SwitchLanguageService.hpp"
#include "platform/dispatch/DispatchGroup.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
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
// it decodes to.
URL fileURL(const std::string& text) {
    if (auto url = URL::string(text); url && url->isFileURL()) return *url;
    return URL::fileURLWithPath(Services::handleString(text), false);
}

std::optional<URLResourceValues> valuesOf(const URL& url) {
    return url.resourceValues(FolderInfo::keysToRead());
}

ImageHandle iconOr(const std::optional<URLResourceValues>& values) {
    if (values && values->effectiveIcon) return *values->effectiveIcon;
    return ImageHandle::named(DuplicateService::defaultIcon);
}

std::shared_ptr<FolderInfo> rowFor(std::int64_t findex, const std::string& text) {
    const URL url = fileURL(text);
    const std::optional<URLResourceValues> v = valuesOf(url);
    return std::make_shared<FolderInfo>(findex, v && v->localizedName ? *v->localizedName : "file", iconOr(v),
                                        v && v->fileSize ? *v->fileSize : 0, ColorState(), false,
                                        v && v->contentModificationDate ? *v->contentModificationDate
                                                                        : Date::now(),
                                        url, false, FolderInfo::NodeList{}, false, 0);
}

Category groupFor(std::vector<std::string> texts, std::int64_t finder) {
    std::sort(texts.begin(), texts.end(), std::greater<>());
    Category c;
    const std::optional<URLResourceValues> first = valuesOf(fileURL(texts.front()));
    c.title = first && first->localizedName ? *first->localizedName : "file";
    c.image = DuplicateService::defaultIcon;
    c.size = first && first->fileSize ? *first->fileSize : 0;
    c.description = std::to_string(texts.size()) + " Item Files";
    c.url = FolderUrl("");
    c.type = first && first->typeIdentifier ? *first->typeIdentifier : "other";
    c.state = 0;
    c.realImage = iconOr(first);
    c.finder = finder;
    c.files.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        c.files.push_back(rowFor(static_cast<std::int64_t>(i), texts[i]));
    return c;
}

std::optional<std::vector<Category>>& moduleGroups() {
    return AppModuleService::appModules()[static_cast<std::size_t>(DuplicateService::moduleIndex)].categories;
}

} // namespace

std::vector<Category> DuplicateService::duplicateCategories(const DigestMap& MD5AndPath) {
    std::vector<Category> groups;
    for (const auto& [digest, texts] : MD5AndPath) {
        if (texts.size() < 2) continue;
        groups.push_back(groupFor(texts, static_cast<std::int64_t>(groups.size())));
    }
    return groups;
}

void DuplicateService::organizeData(DigestMap MD5AndPath, Progress, ShowPercent, Done done) {
    DispatchQueue::main().async([] { moduleGroups() = std::vector<Category>{}; });
    DispatchQueue::global().async([map = std::move(MD5AndPath), done = std::move(done)]() mutable {
        auto groups = std::make_shared<std::vector<Category>>(duplicateCategories(map));
        DispatchQueue::main().async([groups, done = std::move(done)] {
            moduleGroups() = std::move(*groups);
            if (done) done();
        });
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

// A candidate's size, URL text and identity, as the listing saw them.
struct Candidate {
    std::int64_t bytes = 0;
    std::string text;
    std::optional<FileResourceIdentifier> identity;
};
using Batch = std::vector<Candidate>;

// The identities of the listed files by size, each beside the hash of its URL text: no text is
// copied for them, and a row finds its own by its size and text.
using ListedIdentities = std::map<std::int64_t, std::vector<std::pair<std::size_t, FileResourceIdentifier>>>;

std::size_t textHash(const std::string& text) {
    return std::hash<std::string>{}(text);
}

const std::vector<URLResourceKey>& walkKeys() {
    static const std::vector<URLResourceKey> keys = {URLResourceKey::fileSizeKey,
                                                     URLResourceKey::isRegularFileKey,
                                                     URLResourceKey::fileResourceIdentifierKey};
    return keys;
}

// What the scan reads of a top-level entry: what every scanner reads, and the identity.
const std::vector<URLResourceKey>& entryKeys() {
    static const std::vector<URLResourceKey> keys = [] {
        std::vector<URLResourceKey> k = FolderInfo::keysToRead();
        k.push_back(URLResourceKey::fileResourceIdentifierKey);
        return k;
    }();
    return keys;
}

constexpr DirectoryEnumerationOptions walkOptions =
    DirectoryEnumerationOptions::skipsHiddenFiles | DirectoryEnumerationOptions::skipsPackageDescendants;

// A regular file above the limit joins the batch under its exact size.
void takeIfCandidate(const std::optional<URLResourceValues>& v, const URL& url, std::int64_t limit,
                     Batch& batch) {
    if (!v || !v->isRegularFile.value_or(false)) return;
    const std::int64_t bytes = v->fileSize.value_or(0);
    if (bytes > limit) batch.push_back({bytes, url.absoluteString(), v->fileResourceIdentifier});
}

// The candidates below one top-level folder, the skip list keeping the walk out of what it names.
void walkFolder(const URL& folder, std::int64_t limit, Batch& batch) {
    std::unique_ptr<DirectoryEnumerator> walk =
        FileManager::defaultManager().enumerator(folder, walkKeys(), walkOptions);
    if (!walk) return;
    while (std::optional<URL> item = walk->nextObject()) {
        if (!DuplicateService::duplicateFilter(*item)) {
            walk->skipDescendants();
            continue;
        }
        takeIfCandidate(walk->resourceValues(walkKeys()), *item, limit, batch);
    }
}

std::string localized(const std::string& key) {
    const std::optional<Bundle>& bundle = SwitchLanguageService::bundle;
    return bundle ? bundle->localizedString(key, key, "English") : key;
}

} // namespace

std::string DuplicateService::path() {
    std::lock_guard lock(pathMutex_);
    if (!path_) path_ = FolderInfo::getUserHomeDirectory() + "/Documents";
    return *path_;
}

void DuplicateService::setPath(std::string folder) {
    std::lock_guard lock(pathMutex_);
    path_ = std::move(folder);
}

std::int64_t DuplicateService::byteLimit(std::int64_t kilobytes) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max() / 1024;
    return std::clamp(kilobytes, -most, most) * 1024;
}

bool DuplicateService::duplicateFilter(const URL& pr) {
    const std::string name = pr.lastPathComponent();
    return std::none_of(Back_List.begin(), Back_List.end(),
                        [&](const std::string& entry) { return name.find(entry) != std::string::npos; });
}

void DuplicateService::scan(Progress progress, ShowPercent showPercent, Done scanDone) {
    // The module is being cleaned: its rows are about to change under the engine.
    if (!ModuleCleanService::beginScan(moduleIndex, scanDone)) return;
    // Runs on the main queue right after the groups are published.
    auto identities = std::make_shared<ListedIdentities>();
    Done done = [scanDone, identities] {
        takeListedIdentities(*identities);
        identities->clear();
        ModuleCleanService::endScan(moduleIndex);
        if (scanDone) scanDone();
    };
    const DispatchQueue queue("Duplicate-Queue");
    const DispatchGroup group;
    auto table = std::make_shared<SizeMap>();

    const URL folder = URL::fileURLWithPath(path(), true);
    std::vector<URL> entries = FileManager::defaultManager()
                                   .contentsOfDirectory(folder, FolderInfo::keysToRead(), walkOptions)
                                   .value_or(std::vector<URL>{});
    const float step = 1.0f / static_cast<float>(entries.size() + 2);
    const std::int64_t limit = byteLimit(size.load());
    const auto postStep = [&] {
        DispatchQueue::main().async([showPercent, step] {
            if (showPercent) showPercent(step);
        });
    };

    for (const URL& entry : entries) {
        DispatchQueue::main().async([progress, text = entry.absoluteString()] {
            if (progress) progress(text, 0);
        });
        if (!duplicateFilter(entry)) {
            postStep();
            continue;
        }
        Batch batch;
        const std::optional<URLResourceValues> values = entry.resourceValues(entryKeys());
        if (values && values->isDirectory.value_or(false))
            walkFolder(entry, limit, batch);
        else
            takeIfCandidate(values, entry, limit, batch);
        // One store step per top-level entry rather than per file: the table ends the same, in
        // the walk's order, with far fewer hand-overs.
        if (!batch.empty())
            queue.async(group, [table, identities, batch = std::move(batch)]() mutable {
                for (Candidate& c : batch) {
                    if (c.identity) (*identities)[c.bytes].emplace_back(textHash(c.text), *c.identity);
                    (*table)[c.bytes].push_back(std::move(c.text));
                }
            });
        postStep();
    }

    // The hashing stage weighs as much as the listing: its own steps, which add up to one, are
    // scaled to the listing's (n + 1) / (n + 2), so the whole scan adds up to twice that.
    const float listed = step * static_cast<float>(entries.size() + 1);
    ShowPercent hashing = [showPercent, listed](float share) {
        if (showPercent) showPercent(share * listed);
    };
    group.notify(queue, [table, identities, progress, showPercent, hashing, done, step] {
        // Only a size two files share can make a group.
        for (auto it = identities->begin(); it != identities->end();) {
            const auto listed = table->find(it->first);
            it = listed == table->end() || listed->second.size() < 2 ? identities->erase(it) : std::next(it);
        }
        DispatchQueue::main().async([progress, showPercent, step] {
            if (progress) progress(localized("Analyzing Data"), 0);
            if (showPercent) showPercent(step);
        });
        DispatchQueue::global().async([table, progress, hashing, done] {
            analysisSizeAndPathData(std::move(*table), progress, hashing, done);
        });
    });
}

namespace {

// The files of one size whose first block another of them shares, in their order. A file whose
// first block no other file of its size has cannot hold the same contents as any of them, so it
// is not digested: only an MD5 collision between files that differ in their first block could
// have grouped it, and that is the one result this changes. A file whose start cannot be read is
// kept, so that its digest decides as before.
std::vector<const std::string*> sharingFirstBlock(const std::vector<std::string>& texts) {
    constexpr std::size_t firstBlock = 4096;
    std::vector<std::optional<std::string>> starts;
    starts.reserve(texts.size());
    for (const std::string& text : texts)
        starts.push_back(FileHash::firstBlockOfFileAtPath(fileURL(text).path(), firstBlock));
    std::map<std::string_view, int> seen;
    for (const auto& start : starts)
        if (start) ++seen[*start];
    std::vector<const std::string*> out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (!starts[i] || seen[*starts[i]] > 1) out.push_back(&texts[i]);
    return out;
}

} // namespace

void DuplicateService::analysisSizeAndPathData(SizeMap sizeAndPath, Progress progress,
                                               ShowPercent showPercent, Done done) {
    std::vector<DispatchQueue> queues;
    for (int i = 1; i <= 6; ++i)
        queues.emplace_back("Duplicate-AnalysisData" + std::to_string(i));
    const DispatchQueue& storeQueue = queues[5];
    const DispatchGroup group;
    auto buckets = std::make_shared<const SizeMap>(std::move(sizeAndPath));
    auto digests = std::make_shared<DigestMap>();

    // The labelled queues sort each bucket by its first blocks; the full digests then fan out
    // over the global pool, which is as wide as the machine, since five queues would leave most
    // cores idle while hashing. The groups come out the same: the store is keyed by digest and a
    // group's rows are sorted when it is built, whatever order the digests arrive in.
    const DispatchQueue pool = DispatchQueue::global();
    std::int64_t hashable = 0;
    for (const auto& [bytes, texts] : *buckets)
        if (texts.size() >= 2) hashable += bytes * static_cast<std::int64_t>(texts.size());
    auto hashed = std::make_shared<DuplicateHashProgress>(hashable, showPercent);
    int rotation = 0;
    for (const auto& [bytes, texts] : *buckets) {
        if (texts.size() < 2) continue;
        rotation = rotation % 5 + 1;
        queues[static_cast<std::size_t>(rotation - 1)].async(
            group, [buckets, bytes = bytes, list = &texts, storeQueue, group, digests, pool, hashed] {
                const std::vector<const std::string*> candidates = sharingFirstBlock(*list);
                hashed->advance(bytes * static_cast<std::int64_t>(list->size() - candidates.size()));
                for (const std::string* text : candidates)
                    pool.async(group, [buckets, bytes, text, storeQueue, group, digests, hashed] {
                        std::string digest = FileHash::md5HashOfFileAtPath(fileURL(*text).path());
                        hashed->advance(bytes);
                        if (digest.empty()) return;
                        storeQueue.async(group, [digests, digest = std::move(digest), text = *text] {
                            (*digests)[digest].push_back(text);
                        });
                    });
            });
    }

    auto finished = std::make_shared<std::atomic<int>>(0);
    for (const DispatchQueue& q : queues)
        group.notify(q, [finished, digests, progress, showPercent, done, hashed] {
            if (finished->fetch_add(1) + 1 != 6) return;
            hashed->finish();
            DispatchQueue::main().async([progress] {
                if (progress) progress(localized("Collating data"), 0);
            });
            organizeData(std::move(*digests), progress, showPercent, done);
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
    return ModuleCleanService::cleanModule(moduleIndex, std::move(cleanController));
}

std::string DuplicateService::dataConversionToMD5String(const std::string& data) {
    if (data.size() >= 4'294'967'295u) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr) != 1) return {};
    return FileHash::hexText(digest, length);
}

void DuplicateService::takeListedIdentities(
    const std::map<std::int64_t, std::vector<std::pair<std::size_t, FileResourceIdentifier>>>& listed) {
    listedIdentities_.clear();
    const std::optional<std::vector<Category>>& groups = moduleGroups();
    if (!groups) return;
    for (const Category& c : *groups)
        for (const auto& row : c.files) {
            const auto bucket = listed.find(row->size);
            if (bucket == listed.end()) continue;
            const std::size_t hash = textHash(row->url.absoluteString());
            for (const auto& [h, identity] : bucket->second)
                if (h == hash) {
                    listedIdentities_[row] = {identity.device, identity.inode};
                    break;
                }
        }
}

std::optional<std::pair<std::uint64_t, std::uint64_t>>
DuplicateService::listedIdentity(const std::shared_ptr<FolderInfo>& row) {
    const auto found = listedIdentities_.find(row);
    if (found == listedIdentities_.end()) return std::nullopt;
    return found->second;
}
