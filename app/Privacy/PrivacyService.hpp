#pragma once
// The back end of the Privacy module: the item kinds every browser's records are grouped by, where
// Chrome, Firefox and Safari keep their stores, the scan that hangs the stores' records under the
// module's three browser categories, and the cleaners that erase what is ticked under Chrome and
// Firefox from those browsers' own files.
//
// Store paths are the Mac's ("/Users/<login name>/Library/..."), placed on this host through the
// host paths seam on every use; a name the browser writes in another case than the one kept here
// ("Cookies" for "cookies") is found all the same. The Firefox paths lie in the profile folder
// that PrivacyFolderInfo::getFireFoxPath() finds; without a profile they are "" and no Firefox
// store is opened or changed.

#include "app/FolderInfo.hpp"
#include "app/Services.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

class CleanProtocol;

class PrivacyService : public Services {
public:
    enum class BowserList { Visit, Download, DownloadFile, KeyWord, Cookie, Login, Auto, LocalStore };
    // The kind rows of one browser, keyed by kind.
    using KindRows = std::map<BowserList, std::shared_ptr<FolderInfo>>;
    using Progress = FolderInfo::Progress;
    using ShowPercent = FolderInfo::ShowPercent;
    using Done = std::function<void()>;

    static constexpr std::array<BowserList, 8> allKinds = {
        BowserList::Visit,  BowserList::Download, BowserList::DownloadFile, BowserList::KeyWord,
        BowserList::Cookie, BowserList::Login,    BowserList::Auto,         BowserList::LocalStore};
    // The text of a kind, which is also the name of its kind row ("Visit History", ...).
    static const std::string& rawValue(BowserList kind);
    // The kind whose text is exactly this one.
    static std::optional<BowserList> bowserList(const std::string& rawValue);

    static constexpr std::int64_t moduleIndex = 11;
    // Bytes counted for one browser record.
    static constexpr std::int64_t singleSize = 512;
    static const std::string defaultName;
    // The one record of a kind whose store could not be read (damaged, empty or locked).
    static const std::string unreadableName;
    // Whether a record row is that one record: it names no record and no file, and so cannot be
    // ticked, and its kind is never erased whole.
    static bool isUnreadableRecord(const FolderInfo& record);

    // Chrome's data folder, which holds its profile "Default" and its lock.
    static std::string chromeDataPath();
    static std::string chromeHistoryPath();
    static std::string chromeCookiePath();
    static std::string chromeLoginPath();
    static std::string chromeAutoPath();
    static std::string chromeLocalStorePath();
    // The bookmarks file, whose pages a clean of visits keeps.
    static std::string chromeBookmarksPath();
    // Chrome's shared proto database, which keeps the downloads a second time.
    static std::string chromeProtoDBPath();
    // The profile folders the stores lie in, on this host: Chrome's "Default", and the Firefox
    // profile kept for the current root ("" without one).
    static std::string chromeProfilePath();
    static std::string firefoxProfilePath();
    static std::string firefoxHistoryPath();
    static std::string firefoxCookiesPath();
    static std::string firefoxLoginPath();
    static std::string firefoxLoginBackupPath();
    static std::string firefoxAutoPath();
    static std::string firefoxLocalStorePath();
    static std::string safariHistoryPath();
    static std::string safariDownloadPath();
    static std::string safariLocalStorePath();
    // Whether the item, or a folder on its way down from the Chrome or Firefox profile folder that
    // holds it, is a link: what a link leads to lies outside the browser's folders, so such a
    // store is neither read nor changed. For an item in neither profile, whether it is a link.
    static bool isLinkedStore(const std::string& path);

    // Whether the browser a word names ("Chrome", "Firefox", "Safari") runs now: it holds its
    // profile's lock, or the check of the running applications, which the application installs,
    // finds it. Until the check is installed only the lock tells.
    using RunningCheck = std::function<bool(const std::string& word)>;
    static void setRunningCheck(RunningCheck check);
    static bool isBrowserRunning(const std::string& word);

    // Whether the data folder of "chrome", "firefox" or "safari" exists; false for any other name.
    static bool isBrowserExist(const std::string& name);

    // Reads Chrome's, Firefox's and Safari's stores in turn and puts each browser's kind rows into
    // Privacy categories 0, 1 and 2, in place of the rows there, in one step. Runs on the caller's
    // queue (the global queue); every report and every write of the module table is posted to the
    // main queue, done last. Asked for while a scan of the module runs, it takes that scan's rows
    // (see ModuleCleanService::beginScan).
    static void scan(Progress progress, ShowPercent showPercent, Done done);
    // Appends the kind rows in kind order to the category of the browser word ("chrome",
    // "firefox", "safari"), numbers all its rows and sets its size to theirs. Runs on the main
    // queue.
    static void updateModule(const KindRows& dic, const std::string& kind);

    // Erase what is ticked in Privacy category ci from Chrome's, Firefox's or Safari's stores and
    // return (bytes, records) erased; the ticked record rows whose records went leave the module
    // table, and `failed`, when given, is raised by the number of ticked records still there,
    // whose rows stay. A browser that runs would undo the erase or have its open stores changed
    // under it: then nothing is erased, every ticked record counts as failed and stays. Run off
    // the main queue: each change of the module table is made there and waited for.
    // The items on disk of `held` (downloaded files, local storage) are left where they are,
    // counted as not erased.
    using Held = std::set<const FolderInfo*>;
    static std::pair<std::int64_t, std::int64_t> cleanChrome(std::int64_t ci, std::int64_t* failed = nullptr,
                                                             const Held& held = {});
    static std::pair<std::int64_t, std::int64_t> cleanFirefox(std::int64_t ci, std::int64_t* failed = nullptr,
                                                              const Held& held = {});
    static std::pair<std::int64_t, std::int64_t> cleanSafari(std::int64_t ci, std::int64_t* failed = nullptr,
                                                             const Held& held = {});

    // How many downloaded files (the user's documents, not the browsers' records) a clean of what
    // is ticked now would remove. Runs on the main queue.
    static std::int64_t tickedDownloadedFiles();

    // The clean of the Privacy module: Chrome's, Firefox's and Safari's ticked records erased one
    // browser after the other on a worker, the share done and the end told to the screen on the
    // main queue. False, with nothing started, while the module is scanned or cleaned. Called on
    // the main thread. The items on disk it removes (downloaded files, the user's own, and local
    // storage) other modules may list too: what other cleans running now take or keep of them is
    // left and named among what was not removed (see RunningKeepers).
    static bool cleanModule(std::shared_ptr<CleanProtocol> cleanController);

    // A Mac path as the file that stands for it on this host, with the case-insensitive fall-back.
    static std::string storeOnHost(const std::string& macPath);

    // Held while a scan reads the stores or a cleaner erases from them: they share one SQLite
    // connection, so one started while another runs (a scan of all modules during a clean) waits
    // for it instead of taking the connection from under it. Taken off the main queue only: a
    // cleaner holding it waits for the main queue.
    static std::mutex& storeSession();
};
