#pragma once
// Walks the tree below a folder, yielding each entry's file URL: a folder comes before its
// contents, the entries of one folder come sorted by name so results repeat, and links are entries
// like any other, never followed (only the starting folder may be reached through one). Entries
// of unreadable folders are passed over, or reported to the error handler when one is given.
// The values of the keys asked for are read while walking, with only the kernel calls they need;
// in a deep walk, folders the walk is about to enter are read on worker threads meanwhile, which
// changes when an entry is looked at but never what is yielded or in which order.

#include "platform/foundation/ResourceReading.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLResourceKey.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

enum class DirectoryEnumerationOptions : unsigned {
    none = 0,
    skipsSubdirectoryDescendants = 1u << 0,
    // A package below the starting folder is yielded, its entries are not: a folder with a
    // package extension, or one that holds Contents/Info.plist or Contents/PkgInfo.
    skipsPackageDescendants = 1u << 1,
    skipsHiddenFiles = 1u << 2,
    // A folder below the starting folder that is the root of a mount (another volume, or a folder
    // mounted a second time) is yielded, its entries are not: the walk stays where its files are
    // its own. The error handler hears of it, with EXDEV, as the walk would go into it.
    skipsMountRootDescendants = 1u << 3,
};

constexpr DirectoryEnumerationOptions operator|(DirectoryEnumerationOptions a,
                                                DirectoryEnumerationOptions b) {
    return static_cast<DirectoryEnumerationOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(DirectoryEnumerationOptions set, DirectoryEnumerationOptions option) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

class DirectoryEnumerator {
public:
    // Called with the URL of a folder that cannot be read and the error met there; true goes on
    // with the walk, false ends it.
    using ErrorHandler = std::function<bool(const URL&, const std::error_code&)>;

    // keys: what to read for every entry as it is yielded (none: read on demand).
    DirectoryEnumerator(const URL& folder, std::optional<std::vector<URLResourceKey>> keys,
                        DirectoryEnumerationOptions options, ErrorHandler errorHandler = {});
    ~DirectoryEnumerator();
    DirectoryEnumerator(const DirectoryEnumerator&) = delete;
    DirectoryEnumerator& operator=(const DirectoryEnumerator&) = delete;

    // The next entry, or nothing once the walk is over.
    std::optional<URL> nextObject();
    // Depth of the entry last yielded: 1 for an entry that lies directly in the starting folder.
    int level() const { return currentLevel_; }
    // Keeps the walk out of the entry last yielded, when it is a folder; nothing otherwise.
    void skipDescendants() { descendPending_ = false; }
    // At most this many worker threads read folders ahead of this walk (at least one; by default
    // as many as there are). For a caller that runs several walks side by side, each already
    // keeping a core busy: more helpers per walk then only look at entries side by side that
    // the walks would take in turn, and pay for it in the kernel. Set before the walk starts.
    void limitReadAheadHelpers(std::size_t helpers) { helperLimit_ = std::max<std::size_t>(1, helpers); }

    // The values of the entry last yielded: what was read while walking, plus what the keys need
    // beyond it. Nothing when the entry cannot be looked at.
    std::optional<URLResourceValues> resourceValues(const std::vector<URLResourceKey>& keys,
                                                    std::error_code* error = nullptr);
    std::optional<URLResourceValues> resourceValues(URLResourceKeySet keys, std::error_code* error = nullptr);

    struct Folder;
    struct ReadAhead;
    struct AheadQueue;

private:
    bool openFolder(const std::string& openPath, const Folder* parent, const char* name, std::string path,
                    std::string url, const URL& reportAs);
    void descend();
    void release(std::shared_ptr<ReadAhead> ahead);
    void readAheadMore();
    void leaveFolder();
    void handOverLeft();
    bool wouldDescend(const Folder& folder, std::size_t item) const;

    std::string rootPath_;
    URLResourceKeySet prefetch_;
    DirectoryEnumerationOptions options_;
    ErrorHandler errorHandler_;
    std::vector<std::unique_ptr<Folder>> stack_;
    std::vector<char> buffer_;
    bool started_ = false;
    bool finished_ = false;
    // Folders the walk will enter next are read, and their entries looked at, on the file workers
    // while the walk goes on; at most aheadLimit_ at a time.
    bool readAhead_ = false;
    std::size_t aheadLimit_ = 0;
    std::size_t helperLimit_ = 0; // 0: as many as the file workers have
    // Read-ahead folders not yet taken by the walk nor dropped, the helpers' ones among them.
    std::shared_ptr<std::atomic<std::size_t>> inFlight_ = std::make_shared<std::atomic<std::size_t>>(0);
    std::size_t inFlight() const { return inFlight_->load(std::memory_order_relaxed); }
    std::shared_ptr<AheadQueue> aheadQueue_;
    // Folders the walk is done with, waiting to go to the helpers a few at a time.
    std::vector<std::unique_ptr<Folder>> left_;

    // The entry last yielded.
    int currentLevel_ = 0;
    std::size_t currentItem_ = 0;
    bool descendPending_ = false;
    bool statFailed_ = false;
    std::error_code statError_;
    bool haveCurrent_ = false;
    // The values read ahead for the entry have been handed out (later calls make them anew).
    bool valuesTaken_ = false;
    std::string currentFolderURL_;
    resource_detail::EntryStat stat_;
};
