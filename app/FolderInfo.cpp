/*
 * Turns directory entries into result nodes, sums their bytes and later checks a node against the
 * disk. A listing parses the target's URL, walks it through FileManager and reads each entry's
 * values with listingKeys(). childrenOfDirectory and filteredWalk pass the entries to
 * SizedEntries, which sizes folders in batches; filesFromDirWithFilter builds its nodes directly
 * and gives folders no total. Both ways end in fromResourceValues, which also records the identity
 * that stamp() hands to the checks. targetNode wraps a listing in a node for the target itself.
 */
#include "app/FolderInfo.hpp"

#include "app/LogUtil.hpp"
#include "app/MainQueueReporter.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"

#include <algorithm>

// A scan holds a node per file: made with its shared count (16 bytes more), a node fits the
// allocator's 224-byte class, and a field more would move every node to the 256-byte one.
static_assert(sizeof(FolderInfo) <= 208, "FolderInfo outgrows its allocation class");

namespace {

using K = URLResourceKey;

// Prefers the path already read with the values. It returns a copy, so the values stay whole for
// the node made from them afterwards.
std::string entryPath(URLResourceValues& v, const URL& url) {
    return v.path ? *v.path : url.path();
}

// Node from an entry, for the listings that size folders in full.
void addEntry(ChildrenInfo& result, const URL& entry, URLResourceValues& v, const FolderUrl& target,
              const MainQueueReporter& report, std::int64_t size) {
    result.totalSize += size;
    report.progress(entryPath(v, entry), size);
    ImageHandle icon = v.effectiveIcon ? std::move(*v.effectiveIcon) : ImageHandle();
    // The list's size before the push is the new node's position, so findex runs 0, 1, 2 in
    // listing order.
    result.children.push_back(
        FolderInfo::fromResourceValues(static_cast<std::int64_t>(result.children.size()), v, std::move(icon),
                                       size, ColorState{}, entry, target.checked));
}

// Entries of a listing waiting for their nodes. The folders among them are sized together, a few
// hundred at a time, so that many small folders keep the file workers as busy as one large one;
// nodes and reports follow in listing order, as if each had been sized in turn.
class SizedEntries {
public:
    SizedEntries(ChildrenInfo& result, const FolderUrl& target, const MainQueueReporter& report)
        : result_(result), target_(target), report_(report) {}

    // A missing file size marks an entry that may be a folder. Only those count towards a batch,
    // so plain files can wait in any number, and the owner must call flush() once more after its
    // last add.
    void add(URL entry, URLResourceValues values) {
        if (!values.fileSize) ++folders_;
        entries_.push_back({std::move(entry), std::move(values)});
        if (folders_ >= batch) flush();
    }

    // Works in three passes: pick out the folders, size them together, then make the nodes in the
    // order the entries came. Calling it with nothing waiting adds no nodes.
    void flush() {
        FileManager& fm = FileManager::defaultManager();
        std::vector<URL> folders;
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].values.fileSize) continue;
            bool isDirectory = false;
            const URL& url = entries_[i].url;
            // An entry without a size that turns out not to be a folder, or is gone by now, is not
            // sized and counts 0 bytes.
            if (url.isFileURL() && fm.fileExists(url.path(), isDirectory) && isDirectory) {
                folders.push_back(url);
                at.push_back(i);
            }
        }
        const std::vector<FileManager::Contents> totals = fm.folderContents(folders);
        std::vector<std::optional<FileManager::Contents>> contents(entries_.size());
        // Puts the totals back beside their entries. For file, folder, file, folder, at holds 1
        // and 3, so totals[0] goes to contents[1] and totals[1] to contents[3]. This relies on
        // folderContents answering in the order it was asked.
        for (std::size_t k = 0; k < at.size(); ++k)
            contents[at[k]] = totals[k];
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            const std::int64_t size = e.values.fileSize.value_or(contents[i] ? contents[i]->size : 0);
            addEntry(result_, e.url, e.values, target_, report_, size);
            // The last child is the node addEntry has just pushed, so this must follow it
            // directly.
            if (contents[i]) result_.children.back()->takeEntries(contents[i]->entries);
            // An entry counts itself and what lies below it: a folder with 10 entries adds 11, a
            // file adds 1.
            entriesBelow_ += 1 + (contents[i] ? contents[i]->entries : 0);
        }
        // Both are reset together; a folder count left at 256 would make each later add flush at
        // once.
        entries_.clear();
        folders_ = 0;
    }

    // The entries added so far and everything below them.
    std::int64_t entriesBelow() const { return entriesBelow_; }

private:
    static constexpr std::size_t batch = 256;
    struct Entry {
        URL url;
        URLResourceValues values;
    };
    // These three are borrowed, so they must outlive this object.
    ChildrenInfo& result_;
    const FolderUrl& target_;
    const MainQueueReporter& report_;
    std::vector<Entry> entries_;
    std::size_t folders_ = 0;
    std::int64_t entriesBelow_ = 0;
};

// Node for a target: its own values, then the children that `list` gives for a folder.
std::shared_ptr<FolderInfo> targetNode(const FolderUrl& target, bool includeChildren,
                                       const FolderInfo::Progress& progress,
                                       const std::function<ChildrenInfo()>& list) {
    // The target must parse, be a file URL, exist and give up its values; failing any of these
    // yields null before list is run.
    auto url = URL::string(target.url);
    if (!url) return nullptr;
    std::string path = url->path();
    if (!url->isFileURL() || !FileManager::defaultManager().fileExists(path)) return nullptr;
    auto v = url->resourceValues(FolderInfo::listingKeys());
    if (!v) {
        LogUtil::consoleLine("Error in get attribute of file " + target.url);
        return nullptr;
    }
    // A folder starts from 0 here unless its values carry a size, and keeps that when its children
    // are not asked for.
    std::int64_t size = v->fileSize.value_or(0);
    FolderInfo::NodeList children;
    std::optional<std::int64_t> entries;
    if (v->isDirectory.value_or(false) && includeChildren) {
        ChildrenInfo listed = list();
        children = std::move(listed.children);
        // The listing's sum replaces the target's own size, so the node's size agrees with its
        // children.
        size = listed.totalSize;
        entries = listed.entries;
    }
    MainQueueReporter(progress).progress(path, size);
    // This call moves the name and icon out of the values, so they must not be read for those
    // afterwards. The target belongs to no list and gets position 0.
    auto node = FolderInfo::fromResourceValues(0, *v, FolderInfo::targetIcon(*v), size, ColorState{}, *url,
                                               target.checked);
    node->children = std::move(children);
    node->takeEntries(entries);
    return node;
}

// The filtered walk; withVarFoldersRule is the URL-only form's fixed rule.
ChildrenInfo filteredWalk(const FolderUrl& folderURL, const FolderInfo::Progress& progress,
                          const FolderInfo::EnumeratorFilter& filter, bool withVarFoldersRule) {
    // Returns an empty result when the URL does not parse or the walk cannot start.
    ChildrenInfo result;
    auto url = URL::string(folderURL.url);
    if (!url) return result;
    auto walk = FileManager::defaultManager().enumerator(
        *url, FolderInfo::listingKeys(), DirectoryEnumerationOptions::skipsPackageDescendants);
    if (!walk) return result;
    MainQueueReporter report(progress);
    SizedEntries sized(result, folderURL, report);
    const URLResourceKeySet keys(FolderInfo::listingKeys());
    while (auto entry = walk->nextObject()) {
        auto v = walk->resourceValues(keys);
        if (!v) {
            LogUtil::consoleLine("Error reading file attributes");
            continue;
        }
        // An empty filter takes nothing. A refused entry is still walked into, unless the filter
        // itself called skipDescendants(), so matches deeper down are found.
        if (!filter || !filter(*entry, *walk)) continue;
        // Applied after the filter: an accepted entry under /var/folders at level 3 is dropped but
        // its contents are still visited, while one at level 4 is kept.
        if (withVarFoldersRule && walk->level() < 4 &&
            entry->absoluteString().find("/var/folders") != std::string::npos)
            continue;
        // Read before the values are moved away on the next line. An entry whose folder flag is
        // unknown is treated as a folder.
        bool walkedInto = v->isDirectory.value_or(true);
        sized.add(std::move(*entry), std::move(*v));
        // A taken folder is sized with all its contents, so walking into it as well could count
        // the same bytes twice.
        if (walkedInto) walk->skipDescendants();
    }
    sized.flush();
    return result;
}

// The wrapper holds a reference to the caller's filter, so it must not outlive the call it is made
// for. An empty filter is passed on as empty, because calling it through the wrapper would throw.
FolderInfo::EnumeratorFilter urlOnly(const FolderInfo::URLFilter& filter) {
    if (!filter) return {};
    return [&filter](const URL& entry, DirectoryEnumerator&) { return filter(entry); };
}

} // namespace

std::shared_ptr<FolderInfo> FolderInfo::fromResourceValues(std::int64_t findex, URLResourceValues& v,
                                                           ImageHandle icon, std::int64_t size,
                                                           ColorState color, URL url, std::int64_t checked) {
    // Moves the name out of the values and leaves the identity fields in place for takeIdentity
    // below. An entry without a localized name gets "", not the constructor's "None".
    auto node = std::make_shared<FolderInfo>(
        findex, std::move(v.localizedName).value_or(""), std::move(icon), size, color,
        v.isDirectory.value_or(false), v.contentModificationDate.value_or(Date::distantPast()),
        std::move(url), v.isPackage.value_or(false), NodeList{}, v.isHidden.value_or(false), checked);
    node->takeIdentity(v);
    return node;
}

void FolderInfo::takeIdentity(const URLResourceValues& v) {
    const ItemStamp listed = ItemStamp::ofValues(v);
    identity = listed.identity;
    statusChanged = listed.statusChanged;
    listedType = listed.type;
    // Capped instead of cut: 70000 links are kept as 65535, where a plain cast would leave 4464.
    listedLinks = static_cast<std::uint16_t>(std::min<std::uint32_t>(listed.links, UINT16_MAX));
}

void FolderInfo::takeEntries(std::optional<std::int64_t> counted) {
    if (!counted) {
        entries = std::nullopt;
        return;
    }
    // Clamped before narrowing, so a negative count becomes 0 and a huge one stops at the largest
    // that EntryCount can keep.
    entries = static_cast<std::uint32_t>(std::clamp<std::int64_t>(*counted, 0, EntryCount::most));
}

void FolderInfo::takeIdentity(const FolderInfo& listed) {
    identity = listed.identity;
    statusChanged = listed.statusChanged;
    listedType = listed.listedType;
    listedLinks = listed.listedLinks;
}

// Built from the node's present size and date, so changing either after the listing also changes
// what the item is checked against.
ItemStamp FolderInfo::stamp() const {
    return ItemStamp{listedType, identity, size, date, statusChanged, listedLinks};
}

bool FolderInfo::isTheListedFile() const {
    if (!url.isFileURL()) return false;
    const std::string path = url.path();
    if (listedType == ItemStamp::Type::none) return FileManager::defaultManager().itemExists(path);
    // checkListedItem gives a value when something is amiss, hence the negation. A node listed as
    // a folder or another type answers false without a look at the disk.
    return listedType == ItemStamp::Type::regular &&
           !FileManager::defaultManager().checkListedItem(path, stamp());
}

bool FolderInfo::isTheListedItem() const {
    if (!url.isFileURL()) return false;
    if (listedType == ItemStamp::Type::none) return FileManager::defaultManager().itemExists(url.path());
    if (listedType != ItemStamp::Type::regular) return false;
    // Reads just the values needed to build a stamp of the item as it is now; the link count is
    // not among them.
    const std::optional<URLResourceValues> now =
        url.resourceValues({K::isDirectoryKey, K::isRegularFileKey, K::fileResourceIdentifierKey,
                            K::fileSizeKey, K::contentModificationDateKey, K::attributeModificationDateKey});
    // An item whose values cannot be read now does not count as the listed one.
    if (!now) return false;
    return stamp().hasListedContents(ItemStamp::ofValues(*now));
}

// Moves the chosen icon out of the values, so call it once per entry, before the values are
// dropped.
ImageHandle FolderInfo::targetIcon(URLResourceValues& v) {
    if (v.customIcon) return std::move(*v.customIcon);
    if (v.effectiveIcon) return std::move(*v.effectiveIcon);
    return ImageHandle::named("NSFolder");
}

// The initializers follow the order in which the fields are declared, which is the order they are
// built in. Identity, type and links are not set here: a node stays unlisted until takeIdentity is
// called.
FolderInfo::FolderInfo(std::int64_t findex, std::string name, ImageHandle icon, std::int64_t size,
                       ColorState color, bool isFolder, Date date, URL url, bool isPackage, NodeList children,
                       bool hidden, std::int64_t checked, std::optional<std::string> dbNumber)
    : findex(findex), name(std::move(name)), icon(std::move(icon)), size(size), date(date),
      url(std::move(url)), children(std::move(children)), dbNumber(std::move(dbNumber).value_or("")),
      checked(checked), color(color), isFolder(isFolder), isPackage(isPackage), hidden(hidden) {}

// Parsed once, at the first call; each caller gets a copy of its own to keep or move from.
URL FolderInfo::noneURL() {
    static const URL none = *URL::string("~/.nonepath");
    return none;
}

const std::vector<URLResourceKey>& FolderInfo::keysToRead() {
    static const std::vector<URLResourceKey> keys = {
        K::localizedNameKey, K::pathKey,          K::fileSizeKey,       K::customIconKey,
        K::effectiveIconKey, K::isRegularFileKey, K::typeIdentifierKey, K::contentModificationDateKey,
        K::isDirectoryKey,   K::isPackageKey,     K::isHiddenKey,
    };
    return keys;
}

const std::vector<URLResourceKey>& FolderInfo::listingKeys() {
    // Built once from keysToRead(), so a key added there reaches the listings too. The three keys
    // added here feed takeIdentity; without them a stamp would lack the identity, status date or
    // link count.
    static const std::vector<URLResourceKey> keys = [] {
        std::vector<URLResourceKey> k = keysToRead();
        k.push_back(K::fileResourceIdentifierKey);
        k.push_back(K::attributeModificationDateKey);
        k.push_back(K::linkCountKey);
        return k;
    }();
    return keys;
}

std::int64_t FolderInfo::getFolderSize(const URL& url) {
    if (!url.isFileURL()) return 0;
    bool isDirectory = false;
    if (!FileManager::defaultManager().fileExists(url.path(), isDirectory) || !isDirectory) return 0;
    return FileManager::defaultManager().totalFileSize(url);
}

FolderInfo::FolderUsage FolderInfo::getFolderUsageWithFilter(const URL& url, const URLFilter& filter) {
    FolderUsage usage;
    FileManager& fm = FileManager::defaultManager();
    auto entries = fm.contentsOfDirectory(url, std::vector<URLResourceKey>{},
                                          DirectoryEnumerationOptions::skipsHiddenFiles);
    if (!entries) return usage;
    for (const URL& entry : *entries) {
        // The verdict runs opposite to the one in filteredWalk: true drops the entry here, and an
        // empty filter drops none.
        if (filter && filter(entry)) continue;
        std::string path = entry.path();
        bool isDirectory = false;
        // Plain files are left out of the map; they get no entry, not even one of 0.
        if (fm.fileExists(path, isDirectory) && isDirectory) usage[path] = fm.totalFileSize(entry);
    }
    return usage;
}

// Adds up the tree by calling itself for each subfolder: a file of 100 bytes beside a folder
// holding 50 gives 150.
std::int64_t FolderInfo::fastFolderSizeAtFSRef(const std::string& theFilePath) {
    FileManager& fm = FileManager::defaultManager();
    std::int64_t total = 0;
    bool exists = fm.fileExists(theFilePath);
    LogUtil::consoleLine(theFilePath);
    LogUtil::consoleLine(exists ? "true" : "false");
    if (!exists) return 0;
    // A path that exists but cannot be listed holds nothing we can count.
    auto names = fm.contentsOfDirectory(theFilePath);
    if (!names) return 0;
    for (const std::string& name : *names) {
        // Matches anywhere in the name, so "a.DS_Store.bak" is left out as well.
        if (name.find(".DS_Store") != std::string::npos) continue;
        LogUtil::consoleLine("file://" + theFilePath + "/" + name);
        std::string child = theFilePath + "/" + name;
        if (!fm.fileExists(child)) continue;
        auto v = URL::fileURLWithPath(child).resourceValues({K::isDirectoryKey, K::fileSizeKey});
        if (v && v->isDirectory.value_or(false)) total += fastFolderSizeAtFSRef(child);
        // An item whose values cannot be read adds nothing.
        else if (v)
            total += v->fileSize.value_or(0);
    }
    return total;
}

std::string FolderInfo::getUserHomeDirectory() {
    std::string home = HostPaths::homeDirectory();
    // Strips all trailing slashes, so "/home/x//" becomes "/home/x"; the length test keeps a home
    // of "/" from becoming empty.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

std::string FolderInfo::offeredScanFolder(const std::string& nameInHome) {
    const std::string home = getUserHomeDirectory();
    for (const std::string& folder : {home + "/" + nameInHome, home})
        if (folderIsThere(folder)) return folder;
    return "";
}

bool FolderInfo::folderIsThere(const std::string& path) {
    bool isDirectory = false;
    // The left side runs first and fills isDirectory, which the right side then reads.
    return FileManager::defaultManager().fileExists(path, isDirectory) && isDirectory;
}

ChildrenInfo FolderInfo::childrenOfDirectory(const FolderUrl& folderURL, const Progress& progress) {
    ChildrenInfo result;
    auto url = URL::string(folderURL.url);
    if (!url) return result;
    // The walk stays at the first level; what lies deeper is counted when SizedEntries sizes the
    // folders.
    auto walk = FileManager::defaultManager().enumerator(
        *url, listingKeys(), DirectoryEnumerationOptions::skipsSubdirectoryDescendants);
    if (!walk) return result;
    MainQueueReporter report(progress);
    SizedEntries sized(result, folderURL, report);
    const URLResourceKeySet keys(listingKeys());
    while (auto entry = walk->nextObject()) {
        auto v = walk->resourceValues(keys);
        if (!v) {
            LogUtil::consoleLine("Error reading file attributes");
            continue;
        }
        sized.add(std::move(*entry), std::move(*v));
    }
    // Files and the last folders short of a full batch are still waiting. They must be turned into
    // nodes before entriesBelow() is read, or they would be missing from the count.
    sized.flush();
    // Every entry is listed here, so the entries below the folder are known too.
    result.entries = sized.entriesBelow();
    return result;
}

std::shared_ptr<FolderInfo> FolderInfo::folderInfo(const FolderUrl& target, bool includeChildren,
                                                   const Progress& progress) {
    // The listing gets an empty progress, which is why the entries go unreported; targetNode
    // reports the target once it knows the size.
    return targetNode(target, includeChildren, progress, [&] { return childrenOfDirectory(target, {}); });
}

ChildrenInfo FolderInfo::filterChildrenOfDirectory(const FolderUrl& folderURL, const Progress& progress,
                                                   const EnumeratorFilter& filter) {
    return filteredWalk(folderURL, progress, filter, false);
}

ChildrenInfo FolderInfo::filterChildrenOfDirectory(const FolderUrl& folderURL, const Progress& progress,
                                                   const URLFilter& filter) {
    // The wrapped filter refers to this function's parameter, which lives until the walk has
    // returned. The last argument turns on the /var/folders rule.
    return filteredWalk(folderURL, progress, urlOnly(filter), true);
}

std::shared_ptr<FolderInfo> FolderInfo::filterFolderInfo(const FolderUrl& target, bool includeChildren,
                                                         const Progress& progress,
                                                         const EnumeratorFilter& filter) {
    return targetNode(target, includeChildren, progress,
                      [&] { return filterChildrenOfDirectory(target, {}, filter); });
}

std::shared_ptr<FolderInfo> FolderInfo::filterFolderInfo(const FolderUrl& target, bool includeChildren,
                                                         const Progress& progress, const URLFilter& filter) {
    // The filter's type selects the URL-only overload, so the /var/folders rule applies to this
    // form.
    return targetNode(target, includeChildren, progress,
                      [&] { return filterChildrenOfDirectory(target, {}, filter); });
}

ChildrenInfo FolderInfo::filesFromDirWithFilter(const FolderUrl& folderURL, const Progress& progress,
                                                const ShowPercent& showPercent, const ValuesFilter& filter) {
    using O = DirectoryEnumerationOptions;
    ChildrenInfo result;
    MainQueueReporter report(progress, showPercent);
    FileManager& fm = FileManager::defaultManager();
    auto url = URL::string(folderURL.url);

    // Stands for the number of top entries when the folder cannot be listed.
    std::size_t n = 1;
    if (url) {
        if (auto top = fm.contentsOfDirectory(*url, std::vector<URLResourceKey>{},
                                              O::skipsPackageDescendants | O::skipsSubdirectoryDescendants |
                                                  O::skipsHiddenFiles))
            n = top->size();
    }
    // The extra one is the closing step. With 4 top entries a step is 0.2, and four steps and the
    // last make 1.0; an empty folder has a single step of 1.0, and the divisor cannot be 0.
    const float step = 1.0f / static_cast<float>(n + 1);

    // Bytes collected but not yet reported. Files of 100 and 50 bytes at level 5, followed by one
    // of 10 at level 2, give a single report of 160.
    std::int64_t pending = 0;
    // Without a URL there is no walk: the loop is passed over and the closing percent step is
    // still sent.
    auto walk =
        url ? fm.enumerator(*url, listingKeys(), O::skipsPackageDescendants | O::skipsHiddenFiles) : nullptr;
    const URLResourceKeySet keys(listingKeys());
    while (walk) {
        auto entry = walk->nextObject();
        if (!entry) break;
        auto v = walk->resourceValues(keys);
        // An entry that cannot be looked at (one in a folder that can be listed but not entered)
        // is passed over without a word: a home holds such folders by the dozen, and the scans
        // that walk it print nothing of their own.
        if (!v) continue;
        const int level = walk->level();
        // Comes before the filter, so a top entry that the filter refuses still moves the progress
        // on.
        if (level == 1) report.percent(step);
        FilterType verdict = filter ? filter(*v) : FilterType::NoSkip;
        // The walk is told to stay out before the next test leaves the loop; in the other order,
        // SkipSelfAndChildren would still walk the contents.
        if (verdict == FilterType::SkipChildren || verdict == FilterType::SkipSelfAndChildren)
            walk->skipDescendants();
        if (verdict == FilterType::SkipSelf || verdict == FilterType::SkipSelfAndChildren) continue;

        // A folder without a size adds 0, as its contents come up as entries of their own.
        std::int64_t size = v->fileSize.value_or(0);
        result.totalSize += size;
        pending += size;
        if (level < 5) {
            // The path is needed no more: it goes to the report as it is.
            if (v->path)
                report.progress(std::move(*v->path), pending);
            else
                report.progress(entry->path(), pending);
            // Cleared after each report, so that the reported sizes add up to totalSize.
            pending = 0;
        }
        ImageHandle icon = FolderInfo::targetIcon(*v);
        result.children.push_back(FolderInfo::fromResourceValues(
            static_cast<std::int64_t>(result.children.size()), *v, std::move(icon), size, ColorState::black(),
            std::move(*entry), folderURL.checked));
    }
    // Hands over what deep entries left behind after the last report.
    if (pending > 0) report.progress("", pending);
    report.percent(step);
    return result;
}
