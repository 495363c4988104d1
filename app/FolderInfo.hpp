#pragma once
// One node of every result tree: a file, a folder, an application bundle or a browser-store
// record, with what the screens show and the tick state the clean engine reads. Nodes are shared
// by reference (std::shared_ptr); a node holds its children and knows no parent, and two nodes are
// the same only when they are the same object.
//
// The class also carries the static operations of the file model: folder sizes, listings,
// filtered walks and in-process deletion. Every listing and walk runs to its end on the caller's
// thread (scans call them from the global queue) and posts each progress or percent report to the
// main queue as its own work item, in walk order; reports may run after the call has returned.
// Feature modules derive from FolderInfo only to add static finders of their own.

#include "app/ChildrenInfo.hpp"
#include "app/EntryCount.hpp"
#include "app/FilterType.hpp"
#include "app/FolderUrl.hpp"
#include "platform/foundation/ColorState.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/DirectoryEnumerator.hpp"
#include "platform/foundation/ImageHandle.hpp"
#include "platform/foundation/ItemStamp.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLResourceKey.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DeleteFilesProgressProtocol;

class FolderInfo {
public:
    // A path and a byte count; called on the main queue.
    using Progress = std::function<void(const std::string& path, std::int64_t size)>;
    // One step of the progress fraction; called on the main queue.
    using ShowPercent = std::function<void(float)>;
    // True takes the entry. May read the walk's level() and call skipDescendants().
    using EnumeratorFilter = std::function<bool(const URL& entry, DirectoryEnumerator& walk)>;
    using URLFilter = std::function<bool(const URL& entry)>;
    using ValuesFilter = std::function<FilterType(const URLResourceValues& values)>;
    using FolderUsage = std::map<std::string, std::int64_t>;
    using NodeList = std::vector<std::shared_ptr<FolderInfo>>;

    // The fields are laid out with the small ones together, since a scan holds a node per file.
    // Position in the list a scanner added the node to, from 0.
    std::int64_t findex;
    std::string name;
    ImageHandle icon;
    // Bytes: a file's own size; for a folder what the scanner summed below it.
    std::int64_t size;
    // Content modification date.
    Date date;
    URL url;
    NodeList children;
    // The browser-store record the node stands for; "" for files and folders.
    std::string dbNumber;
    // The device, inode and birth of the item a listing made the node for.
    FileResourceIdentifier identity;
    // When the status of the item a listing made the node for last changed; a folder's counts only
    // where its file system keeps no birth (see ItemStamp).
    Date statusChanged;
    // 0 off, 1 on, -1 mixed; any other value is kept as given.
    std::int64_t checked;
    // The small fields share the node's last eight bytes, so that the node stays in its allocation
    // class: the flags and the listed type are bit fields of one byte.
    ColorState color;
    bool isFolder : 1;
    bool isPackage : 1;
    bool hidden : 1;
    // The item's type as listed; none for a node that no listing made, which a clean never
    // removes: nothing tells whether what stands at its name is what was listed.
    ItemStamp::Type listedType : 2 = ItemStamp::Type::none;
    // The names the listed file had, up to 65535 (see ItemStamp::links).
    std::uint16_t listedLinks = 0;
    // For a folder, how many entries lie below it at every depth, as the scan that sized it
    // counted them; none where no scan counted. A clean weighs its removal by them.
    EntryCount entries;

    // Stores every value as given; an absent dbNumber is stored as "". The default url is the
    // relative URL "~/.nonepath", which names no file.
    explicit FolderInfo(std::int64_t findex = 0, std::string name = "None", ImageHandle icon = ImageHandle(),
                        std::int64_t size = 0, ColorState color = ColorState::white(), bool isFolder = false,
                        Date date = Date::distantPast(), URL url = noneURL(), bool isPackage = false,
                        NodeList children = {}, bool hidden = false, std::int64_t checked = 0,
                        std::optional<std::string> dbNumber = std::string());
    virtual ~FolderInfo() = default;
    FolderInfo(const FolderInfo&) = delete;
    FolderInfo& operator=(const FolderInfo&) = delete;

    // The one rule by which a listed entry becomes a node: name, folder flag, date (distant past
    // when absent), package and hidden flags from its values, which are moved from; what the
    // listing decides itself is given.
    static std::shared_ptr<FolderInfo> fromResourceValues(std::int64_t findex, URLResourceValues& values,
                                                          ImageHandle icon, std::int64_t size,
                                                          ColorState color, URL url, std::int64_t checked);
    // What the item was when it was listed, for a clean to check it against: its type and
    // identity, the size and date the node shows, which for a file are its own, and for a file
    // its status-change date.
    ItemStamp stamp() const;
    // Whether the item is still the regular file it was listed as; for a node that no listing
    // made, whether anything is at its path. Looks at the disk.
    bool isTheListedFile() const;
    // Whether the item is still the regular file it was listed as, by its identity, with the size
    // and content date the node shows, whatever became of its mode and status since; for a node
    // that no listing made, whether anything is at its path. Looks at the disk.
    bool isTheListedItem() const;
    // Takes the listed type, identity, status-change date and names from an item's values read
    // with listingKeys().
    void takeIdentity(const URLResourceValues& values);
    // Takes them from another node made for the same item.
    void takeIdentity(const FolderInfo& listed);
    // Keeps a scan's count of the entries below the folder, none staying none.
    void takeEntries(std::optional<std::int64_t> counted);

    // A listed target's icon: its custom icon, else its own, else the folder icon.
    static ImageHandle targetIcon(URLResourceValues& values);

    // The eleven keys every scanner reads for each entry, in this order: localized name, path,
    // file size, custom icon, effective icon, regular-file flag, type identifier, content
    // modification date, directory, package and hidden flags.
    static const std::vector<URLResourceKey>& keysToRead();

    // keysToRead, the item's identity, status-change date and link count, which the listings of this class
    // read, so that a clean can tell an item from another put under its name since.
    static const std::vector<URLResourceKey>& listingKeys();

    // Removes the item with this process's rights when the file manager says it may; false when
    // it may not or the removal fails. Nothing is logged.
    static bool deleteFile(const URL& url);

    // Hand a list of file URL strings to Warden through XPCUtil, unchanged and in order, to be
    // deleted, shredded or moved to and from the " Display" sibling; they return at once. The
    // delegate receives the request's callbacks later, off the main queue.
    static void wardenDeleteFiles(const std::vector<std::string>& urls,
                                  std::shared_ptr<DeleteFilesProgressProtocol> delegate = nullptr,
                                  const std::vector<std::string>& stamps = {});
    static void wardenShredFiles(const std::vector<std::string>& urls,
                                 std::shared_ptr<DeleteFilesProgressProtocol> delegate = nullptr,
                                 const std::vector<std::string>& stamps = {});
    static void wardenMoveFiles(const std::vector<std::string>& urls,
                                std::shared_ptr<DeleteFilesProgressProtocol> delegate = nullptr);

    // The byte total of everything below a folder, hidden files and package contents included,
    // unreadable folders passed over, links not followed. 0 for a file or a missing path.
    static std::int64_t getFolderSize(const URL& url);
    // The same total computed on the global queue; doneCalculating runs once, on the main queue.
    static void asyncGetFolderSize(const URL& url, std::function<void(std::int64_t)> doneCalculating);
    // The total of each visible immediate subfolder, keyed by its path; the filter's true leaves
    // an entry out.
    static FolderUsage getFolderUsageWithFilter(const URL& url, const URLFilter& filter);
    static void asyncGetFolderUsageWithFilter(const URL& url, URLFilter filter,
                                              std::function<void(FolderUsage)> doneCalculating);
    // A size walk over shallow listings that writes each path it looks at to standard output.
    static std::int64_t fastFolderSizeAtFSRef(const std::string& theFilePath);
    // The account's home folder (through the host paths), beginning with "/" and with no "/" at
    // the end.
    static std::string getUserHomeDirectory();
    // The folder a scan of one folder offers before the user picks one: the folder of that name
    // in the home when it is there, else the home, else none (""): what is not there is not
    // offered.
    static std::string offeredScanFolder(const std::string& nameInHome);
    // Whether a folder is there at the path (a link to one counts).
    static bool folderIsThere(const std::string& path);

    // The node of one target and, for a folder with includeChildren, the nodes of its immediate
    // entries under it (each sized in full), its size their sum. Null when nothing exists at the
    // target or its values cannot be read. progress hears once of the target, never of entries.
    static std::shared_ptr<FolderInfo> folderInfo(const FolderUrl& target, bool includeChildren,
                                                  const Progress& progress);
    static std::shared_ptr<FolderInfo> folderInfo(const FolderUrl& target, const Progress& progress) {
        return folderInfo(target, true, progress);
    }
    // The immediate entries of a folder as nodes, hidden ones and links included, a package as
    // one entry; progress hears of every entry.
    static ChildrenInfo childrenOfDirectory(const FolderUrl& folderURL, const Progress& progress);

    // As folderInfo, but the children are every entry of the whole tree that the filter takes,
    // flat, a taken folder taken whole and nothing below it looked at again.
    static std::shared_ptr<FolderInfo> filterFolderInfo(const FolderUrl& target, bool includeChildren,
                                                        const Progress& progress,
                                                        const EnumeratorFilter& filter);
    static std::shared_ptr<FolderInfo> filterFolderInfo(const FolderUrl& target, const Progress& progress,
                                                        const EnumeratorFilter& filter) {
        return filterFolderInfo(target, true, progress, filter);
    }
    // The URL-only form: after a true verdict, entries whose URL holds "/var/folders" at depths 1
    // to 3 are passed over (and walked into).
    static std::shared_ptr<FolderInfo> filterFolderInfo(const FolderUrl& target, bool includeChildren,
                                                        const Progress& progress, const URLFilter& filter);
    static std::shared_ptr<FolderInfo> filterFolderInfo(const FolderUrl& target, const Progress& progress,
                                                        const URLFilter& filter) {
        return filterFolderInfo(target, true, progress, filter);
    }
    static ChildrenInfo filterChildrenOfDirectory(const FolderUrl& folderURL, const Progress& progress,
                                                  const EnumeratorFilter& filter);
    static ChildrenInfo filterChildrenOfDirectory(const FolderUrl& folderURL, const Progress& progress,
                                                  const URLFilter& filter);

    // Collects, from the whole visible tree below the target (package contents left out), the
    // entries the filter admits, as one flat list; folders count 0 bytes here. progress hears of
    // collected entries down to depth 4 (deeper bytes ride with the next report, or a last one
    // with the path ""); showPercent gets one equal step per entry directly in the target, and
    // one more at the end.
    static ChildrenInfo filesFromDirWithFilter(const FolderUrl& folderURL, const Progress& progress,
                                               const ShowPercent& showPercent, const ValuesFilter& filter);

    // Lists several targets into one flat list by their type: "Folder" the target with its
    // entries, "Children" its entries in its place, "File" the target alone; other types add
    // nothing. One 1/n percent step per target.
    static std::pair<NodeList, std::int64_t> folderInfoList(const std::vector<FolderUrl>& urls,
                                                            const Progress& progress,
                                                            const ShowPercent& showPercent);

    // The URL of a node that names no file ("~/.nonepath").
    static URL noneURL();
};
