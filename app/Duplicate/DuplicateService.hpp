#pragma once
// The back end of the duplicate finder: turns the digests of the scan's files into one result
// group per shared digest, sorts the groups into kinds for the screens, and reckons what a clean
// of the ticked copies frees.
//
// A file is named by its absolute file URL text from the listing to the row: the text is parsed,
// never decoded into a path and encoded again, so a "%" or a blank in a name survives.

#include "app/Category.hpp"
#include "app/FolderInfo.hpp"
#include "app/Services.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CleanProtocol;
class URL;

class DuplicateService : public Services {
public:
    using Progress = FolderInfo::Progress;
    using ShowPercent = FolderInfo::ShowPercent;
    using Done = std::function<void()>;
    // Digest text to the absolute file URL texts of the files that have it.
    using DigestMap = std::map<std::string, std::vector<std::string>>;
    // Byte size to the absolute file URL texts of the candidates of that size, in walk order.
    using SizeMap = std::map<std::int64_t, std::vector<std::string>>;

    static constexpr std::int64_t moduleIndex = 6;

    // The texts of the placeholder group.
    static constexpr const char* emptyFileName = "Not the same file";
    static constexpr const char* emptyCateName = "No File";
    static constexpr const char* emptyCateDesc = "There are no files available for duplication";
    static constexpr const char* emptyCateType = "";
    static constexpr const char* defaultIcon = "App_Cache";

    // Name fragments that keep an item, and everything below it, out of the scan.
    static inline const std::vector<std::string> Back_List = {"Applications", ".app",     ".framework",
                                                              ".dSYM",        ".pptheme", ".xcassets"};
    // The minimum size in KB: a candidate is a regular file of more than size x 1024 bytes. Written
    // on the main thread, read by scans.
    static inline std::atomic<std::int64_t> size = 0;

    // The folder the scan lists, a plain path; until one is chosen the Documents folder, or the
    // home, whichever is there (FolderInfo::offeredScanFolder), else none ("").
    static std::string path();
    // "" gives the choice back.
    static void setPath(std::string folder);
    // size x 1024, held to the 64-bit range so a huge setting only leaves nothing to find.
    static std::int64_t byteLimit(std::int64_t kilobytes);

    // False when the URL's last component holds an entry of Back_List (case-sensitive).
    static bool duplicateFilter(const URL& pr);

    // Lists the scan folder on the caller's queue, helpers on the global pool walking the
    // top-level folders ahead of it (a package, there or deeper, is one item and never walked; the
    // scan folder itself is, whatever it is), and files every candidate by its byte size on the
    // scan's own queue in the listing's order; then digests the sizes shared by two or more files
    // and publishes the groups (organizeData). Each top-level entry posts its URL text and one
    // percent step of 1/(n+2); the hand-over posts "Analyzing Data" and one more; the hashing stage
    // then posts steps that add up to as much again, (n+1)/(n+2), as the files are digested. done
    // comes once, on the main queue.
    static void scan(Progress progress, ShowPercent showPercent, Done done);
    // Sieves every size of two or more files for copies (DuplicateSieve) on the global pool,
    // gathers and digests the groups of copies, posts "Collating data" and publishes them in the
    // order of their digests, as organizeData does. showPercent hears the share of the bytes
    // handled, in steps that add up to one before "Collating data".
    static void analysisSizeAndPathData(SizeMap sizeAndPath, Progress progress, ShowPercent showPercent,
                                        Done done);

    enum class duplicateKind : int { video = 0, music = 1, image = 2, documents = 3, other = 4 };
    // Nothing for a raw value outside 0 to 4.
    static std::optional<duplicateKind> kind(int rawValue);

    // One group per digest that two or more files share, in the map's order, `finder` numbering
    // them from 0. A group's rows stand in descending order of their URL texts, unticked, `findex`
    // their position; the group takes its title, size, type and picture from its first row. Each
    // file's values are read now; a file gone or unreadable still gets its row, with fallbacks.
    static std::vector<Category> duplicateCategories(const DigestMap& MD5AndPath);

    // Empties the module's groups on the main queue, builds the new ones on the global queue and
    // publishes them on the main queue, then calls done there once. Returns at once; never calls
    // progress or showPercent.
    static void organizeData(DigestMap MD5AndPath, Progress progress, ShowPercent showPercent, Done done);

    // Whether a group of this type text belongs to the kind: a video, music, image or document
    // type holds one of its kind's terms, an other type holds none of them; letters compared
    // without regard to case.
    static bool isKind(const std::string& type, duplicateKind kind);
    // The groups of the kind, in their order; the placeholder group alone when none is.
    static std::vector<Category> filterFile(const std::vector<Category>& groups, duplicateKind kind);
    // The same over the module's groups in the module table; main queue only.
    static std::vector<Category> filterFile(duplicateKind kind);

    // What a clean of the ticked rows frees. Copies that are hard links to one file free its
    // bytes once, and only when every listed link to it is ticked; a row whose file cannot be
    // looked at counts as a file of its own. A row's file is known by the identity the scan listed
    // it with, so the figure is read from memory at each tick; only a row the scan did not list is
    // looked at on the disk.
    static std::int64_t freedSize(const std::vector<Category>& groups);

    // Rows of the module's groups beside the device and inode the scan listed their files with.
    using ListedIdentities =
        std::vector<std::pair<std::weak_ptr<FolderInfo>, std::pair<std::uint64_t, std::uint64_t>>>;
    // Keeps the identities the last scan listed for the rows of its groups. Main queue only.
    static void takeListedIdentities(ListedIdentities listed);
    // The device and inode the scan listed the row's file with; none for a row it did not list.
    static std::optional<std::pair<std::uint64_t, std::uint64_t>>
    listedIdentity(const std::shared_ptr<FolderInfo>& row);

    // A file that ticked rows name: its bytes and the paths of every listed link to it.
    struct ListedFile {
        std::int64_t size = 0;
        std::vector<std::string> paths;
    };
    // The files the ticked rows name, each once however many of its links are listed; taken
    // before a clean. A row whose file cannot be looked at names none.
    static std::vector<ListedFile> tickedFiles(const std::vector<Category>& groups);
    // What the clean of those files freed: a file's bytes once, when no listed link to it is left.
    static std::int64_t freedSize(const std::vector<ListedFile>& files);

    // Hands the ticked copies to the clean engine and returns at once; false when the module is
    // being scanned and the clean is refused.
    static bool cleanDuplicate(std::shared_ptr<CleanProtocol> cleanController);

    // The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits; "" for 4,294,967,295
    // bytes or more.
    static std::string dataConversionToMD5String(const std::string& data);

private:
    static inline std::mutex pathMutex_;
    static inline std::optional<std::string> path_; // under pathMutex_
    // The rows of the last scan's groups and the identities they were listed with, in the order of
    // the rows' owners, so a row is found by a binary search; main queue only. A sorted list
    // rather than a tree: one entry a row of every group, made once a scan.
    static inline ListedIdentities listedIdentities_;
};
