#pragma once
// The similar-image engine: the module's settings and texts, the scan that hashes every JPEG and
// PNG below the chosen folder on four queues and keeps the hashes in a BK-tree, the grouping of
// look-alike photos into the module's categories, and the module's clean.
//
// A photo is named by its plain path from the hashing to the row, where it becomes a file URL.
// A photo in two groups (the first row of one, a later row of another) is counted once in every
// total; the clean engine removes it once.

#include "app/Category.hpp"
#include "app/FolderInfo.hpp"
#include "app/Services.hpp"
#include "app/Similar/BKTreeService.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CleanProtocol;
class URL;

class SimilarService : public Services {
public:
    using Progress = FolderInfo::Progress;
    using ShowPercent = FolderInfo::ShowPercent;
    using Done = std::function<void()>;
    // Plain path to difference hash of every photo of one scan that could be decoded.
    using HashTable = std::map<std::string, std::uint64_t>;

    static constexpr std::int64_t moduleIndex = 7;
    // The largest Hamming distance at which two photos count as similar. Written on the main
    // thread (the settings sheet), read by the analysis at every query; never saved.
    static inline std::atomic<std::int64_t> threshold = 3;

    // The texts of the placeholder group.
    static constexpr const char* emptyFileName = "Not the same file";
    static constexpr const char* emptyCateName = "No File";
    static constexpr const char* emptyCateDesc = "There are no files available for deduplication";
    static constexpr const char* emptyCateType = "";
    static constexpr const char* defaultIcon = "App_Cache";

    // The folder the scan lists, a plain path; until one is chosen the Desktop, or the home,
    // whichever is there (FolderInfo::offeredScanFolder), else none (""). Never saved.
    static std::string path();
    // "" gives the choice back.
    static void setPath(std::string folder);

    // Hashes every photo below path() and groups them (analyzingData), then publishes the groups
    // (organizeData); a package below path(), at the top or deeper, is never walked, path() itself
    // always is. Runs on the caller's (background) thread until every entry is examined and
    // queued. Each top-level entry posts its URL text and a percent step of 1/(n+2), n the number
    // of entries; the hand-over posts "Analyzing Data" and one step more, so the steps add up to
    // (n+1)/(n+2). done comes once, on the main queue. While the module is being cleaned the scan
    // is refused and only done is posted.
    static void scan(Progress progress, ShowPercent showPercent, Done done);
    // The top-level entries the scan examines: the visible entries of path(), by name.
    static std::vector<URL> listing();
    // What the scan's steps add up to when it lists that many entries.
    static float percentScale(std::size_t entries);

    // False for an entry whose name holds a word of the duplicate finder's skip list; nothing
    // below such a folder is looked at.
    static bool similarFilter(const URL& pr);
    // A candidate: a regular file whose name holds ".jpg", ".jpeg", ".png" (either case, as the
    // scan lists them) and whose first bytes can be read. What it holds is the decoder's to say.
    static bool checkPicture(const URL& filePath);

    // Groups the hashed photos on the analysis queue, then posts "Organize Data" and hands the
    // groups to organizeData on the main queue. Returns at once.
    static void analyzingData(std::shared_ptr<const HashTable> data, std::shared_ptr<BKTreeService> bkTree,
                              Progress progress, ShowPercent showPercent, Done done);

    // Query image path, then the paths its query found, in the set's own order.
    using GroupTable = std::vector<std::pair<std::string, std::vector<std::string>>>;

    // One range query per photo, in the order of data, each taking from the tree what no earlier
    // query took; a query that finds two or more paths is a group. threshold is read afresh for
    // every query, so a change made while the analysis runs applies to the queries not yet run.
    // In the Pictures folder, the photo library's derived copies (paths holding "thumb" or
    // "UNADJUSTEDNONRAW") make no query of their own but can still join another photo's group.
    static GroupTable queryGroups(const std::vector<std::pair<std::string, std::uint64_t>>& data,
                                  BKTreeService& bkTree, const std::function<int()>& threshold,
                                  bool inPictures);

    // A group's rows: the query image first, then the other paths found in ascending order.
    static std::vector<std::string> groupRows(const std::string& query,
                                              const std::vector<std::string>& found);

    // The bytes that removing every row but the first of each group frees; a path listed in more
    // than one group is counted once.
    static std::int64_t removableSize(const std::vector<std::vector<std::string>>& groups,
                                      const std::function<std::int64_t(const std::string&)>& sizeOf);

    // Whether two hashes differ in fewer than threshold bits: strictly fewer, where a group's query
    // takes photos at most threshold bits apart.
    static bool getHammingResult(std::uint64_t pic1, std::uint64_t pic2, std::int64_t threshold);

    // Whether the folder is the user's Pictures folder or lies below it.
    static bool inPictures(const std::string& folder);

    // One category per group, in the table's order, `finder` numbering them from 0: the query
    // photo's row first, the others in ascending path order, all unticked, `findex` their position.
    // A group's size is what removing every row but the first frees. Each file's values are read
    // now; a file gone or unreadable still gets its row, with fallbacks. The placeholder alone
    // when there is no group.
    static std::vector<Category> similarCategories(const GroupTable& result);
    // Empties the module's categories on the main queue, builds the new ones on the global queue
    // and publishes them on the main queue, then posts "Scan Done" with the bytes the groups free
    // and calls done there once. Never calls showPercent.
    static void organizeData(GroupTable result, Progress progress, ShowPercent showPercent, Done done);

    // Hands the ticked photos to the clean engine and returns at once; false when the module is
    // being scanned and the clean is refused.
    static bool cleanSimilar(std::shared_ptr<CleanProtocol> cleanController);

    // The module's figures with every photo counted once, whichever groups list it: the bytes
    // that removing every row but the first of each group frees, and the bytes and number of the
    // photos ticked. Main queue only.
    static std::int64_t totalSize();
    static std::pair<std::int64_t, std::int64_t> calculateSizeAndNumber();

private:
    static inline std::mutex pathMutex_;
    static inline std::optional<std::string> path_; // under pathMutex_
};
