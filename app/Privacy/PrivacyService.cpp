/*
 * Scans and cleans the browsing data of three browsers, and finds the places on disk where they
 * keep it. A scan reads the stores on the caller's queue, then swaps the new rows into the
 * module's table on the main queue. A clean gathers the ticked items on the main queue, has them
 * judged against running programs in the background, runs the three browsers' cleaners in turn and
 * reports back on the main queue. Both take the storeSession() mutex around store access, and
 * ModuleCleanService decides whether either may begin.
 */
#include "app/Privacy/PrivacyService.hpp"

#include "app/AppModuleService.hpp"
#include "app/CleanPlan.hpp"
#include "app/CleanProtocol.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/Privacy/BrowserProfileLock.hpp"
#include "app/Privacy/ChromeStoreCleaner.hpp"
#include "app/Privacy/FirefoxStoreCleaner.hpp"
#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "app/Privacy/SafariStoreCleaner.hpp"
#include "app/RunningKeepers.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/PathComponents.hpp"

#include <mutex>

namespace {

// Begins with a slash and has none at its end, because it is joined straight onto userFolder(). It
// must stay above chromeDefault, which is built from it during static initialization.
const std::string chromeData = "/Library/Application Support/Google/Chrome";
const std::string chromeDefault = chromeData + "/Default";

// A Mac path, not yet one on this host; callers pass it through storeOnHost() before touching the
// disk.
std::string userFolder() {
    return "/Users/" + NSUserName();
}

// The ticked record rows of the kinds that name an item on disk, of every browser: only those a
// clean may take, neither a row that says its store could not be read nor one that names nothing
// the scan listed (a downloaded file only as a regular file). Main queue.
FolderInfo::NodeList tickedItemRecords(const std::set<PrivacyService::BowserList>& kinds) {
    using Kind = PrivacyService::BowserList;
    auto& modules = AppModuleService::appModules();
    const auto module = static_cast<std::size_t>(PrivacyService::moduleIndex);
    if (module >= modules.size() || !modules[module].categories) return {};
    FolderInfo::NodeList records;
    for (const Category& category : *modules[module].categories) {
        if (category.state == 0) continue;
        for (const auto& row : category.files) {
            const std::optional<Kind> kind = PrivacyService::bowserList(row->name);
            if (!kind || !kinds.count(*kind)) continue;
            for (const auto& record : row->children) {
                const bool listed = *kind == Kind::DownloadFile
                                        ? record->listedType == ItemStamp::Type::regular
                                        : record->listedType != ItemStamp::Type::none;
                // A tick on the kind row takes each of its listed records, whatever the record's
                // own tick says; without it, only records ticked themselves are taken.
                if ((row->checked == 1 || record->checked == 1) &&
                    !PrivacyService::isUnreadableRecord(*record) && listed && !record->url.path().empty())
                    records.push_back(record);
            }
        }
    }
    return records;
}

// The profile found for the current root is kept, so that a clean works on the profile its scan
// read; while none is found, every use looks again.
std::string firefoxProfile() {
    // The mutex stays locked during the look-up, so a second caller waits for the result instead
    // of searching too. It is not recursive: getFireFoxPath() must not come back here. A changed
    // HostPaths::root() drops the kept profile, since that belongs to another tree.
    static std::mutex mutex;
    static std::string root;
    static std::string profile; // under mutex
    std::lock_guard lock(mutex);
    if (profile.empty() || root != HostPaths::root()) {
        profile = PrivacyFolderInfo::getFireFoxPath();
        root = HostPaths::root();
    }
    return profile;
}

// The name is joined without a slash because the profile path ends in one. With no profile the
// result is "", not a bare file name that would be looked for in the working directory.
std::string inFirefoxProfile(const std::string& name) {
    const std::string profile = firefoxProfile();
    if (profile.empty()) return "";
    return FileManager::defaultManager().pathMatchingCase(profile + name);
}

void post(const std::function<void()>& work) {
    DispatchQueue::main().async(work);
}

} // namespace

const std::string PrivacyService::defaultName = "The file is damaged and cannot be viewed";
const std::string PrivacyService::unreadableName = "This store could not be read";

// The name alone does not decide: a real record could bear the same text, but a key, a size or a
// path tells it apart. A placeholder row must therefore keep all of these empty, or
// tickedItemRecords() could no longer rule it out here.
bool PrivacyService::isUnreadableRecord(const FolderInfo& record) {
    return record.name == unreadableName && record.dbNumber.empty() && record.size == 0 &&
           record.url.path().empty();
}

// Indexed by the enumerator's value, so the texts must stay in the enum's order: value 2 gives
// "Downloaded Files". The texts also serve as identifiers, since tickedItemRecords() turns row
// names back into kinds through them; a row named differently is skipped.
const std::string& PrivacyService::rawValue(BowserList kind) {
    static const std::array<std::string, 8> texts = {
        "Visit History", "Downloads History", "Downloaded Files",  "Search History",
        "Cookies",       "Login History",     "Auto Fill History", "HTML5 Local Storage"};
    return texts[static_cast<std::size_t>(kind)];
}

// Matches the whole text exactly, case included. Any other name gives nullopt, which callers must
// check.
std::optional<PrivacyService::BowserList> PrivacyService::bowserList(const std::string& rawValue) {
    for (BowserList kind : allKinds)
        if (PrivacyService::rawValue(kind) == rawValue) return kind;
    return std::nullopt;
}

// Resolves against the host root first, because the case matching has to look at the path as it
// lies on this host.
std::string PrivacyService::storeOnHost(const std::string& macPath) {
    return FileManager::defaultManager().pathMatchingCase(HostPaths::resolve(macPath));
}

std::string PrivacyService::chromeDataPath() {
    return storeOnHost(userFolder() + chromeData);
}
std::string PrivacyService::chromeHistoryPath() {
    return storeOnHost(userFolder() + chromeDefault + "/History");
}
// Chrome itself writes this file as "Cookies"; the spelling here leans on the case matching in
// storeOnHost(), as does "login Data" below.
std::string PrivacyService::chromeCookiePath() {
    return storeOnHost(userFolder() + chromeDefault + "/cookies");
}
std::string PrivacyService::chromeLoginPath() {
    return storeOnHost(userFolder() + chromeDefault + "/login Data");
}
std::string PrivacyService::chromeAutoPath() {
    return storeOnHost(userFolder() + chromeDefault + "/Web Data");
}
std::string PrivacyService::chromeLocalStorePath() {
    return storeOnHost(userFolder() + chromeDefault + "/Local Storage");
}
std::string PrivacyService::chromeBookmarksPath() {
    return storeOnHost(userFolder() + chromeDefault + "/Bookmarks");
}
std::string PrivacyService::chromeProtoDBPath() {
    return storeOnHost(userFolder() + chromeDefault + "/shared_proto_db");
}
std::string PrivacyService::chromeProfilePath() {
    return storeOnHost(userFolder() + chromeDefault);
}
std::string PrivacyService::firefoxProfilePath() {
    return firefoxProfile();
}
std::string PrivacyService::firefoxHistoryPath() {
    return inFirefoxProfile("places.sqlite");
}
std::string PrivacyService::firefoxCookiesPath() {
    return inFirefoxProfile("cookies.sqlite");
}
std::string PrivacyService::firefoxLoginPath() {
    return inFirefoxProfile("logins.json");
}
std::string PrivacyService::firefoxLoginBackupPath() {
    return inFirefoxProfile("logins-backup.json");
}
std::string PrivacyService::firefoxAutoPath() {
    return inFirefoxProfile("formhistory.sqlite");
}
std::string PrivacyService::firefoxLocalStorePath() {
    const std::string profile = firefoxProfile();
    return profile.empty() ? "" : profile + "/storage/default";
}
std::string PrivacyService::safariHistoryPath() {
    return storeOnHost(userFolder() + "/Library/Safari/History.db");
}
std::string PrivacyService::safariDownloadPath() {
    return storeOnHost(userFolder() + "/Library/Safari/Downloads.plist");
}
std::string PrivacyService::safariLocalStorePath() {
    return storeOnHost(userFolder() + "/Library/Safari/LocalStorage/StorageTracker.db");
}

// Tells whether a store is reached through a link. Inside the Chrome or Firefox profile, the item
// and each folder between it and the profile are checked, but not the profile itself, as a user
// may have moved that behind a link. An empty path counts as not linked.
bool PrivacyService::isLinkedStore(const std::string& path) {
    const FileManager& files = FileManager::defaultManager();
    if (path.empty()) return false;
    std::string below;
    for (const std::string& folder : {chromeProfilePath(), firefoxProfilePath()})
        if (std::string profile = PathComponents::withoutTrailingSlashes(folder);
            PathComponents::liesInside(path, profile))
            below = profile;
    std::string item = PathComponents::withoutTrailingSlashes(path);
    // Outside both profiles, as with Safari's stores, only the last component is checked.
    if (below.empty()) return files.isSymbolicLink(item);
    // Climbs one component at a time. With the profile "/h/P" and the path
    // "/h/P//storage/default", it checks that path, then "/h/P//storage"; the next cut leaves
    // "/h/P/", whose slash is stripped, and the loop ends at "/h/P". Without that stripping, a
    // doubled slash would have the profile itself checked.
    while (item.size() > below.size()) {
        if (files.isSymbolicLink(item)) return true;
        const std::size_t slash = item.rfind('/');
        if (slash == std::string::npos) break;
        item.erase(slash);
        while (item.size() > below.size() && item.back() == '/')
            item.pop_back();
    }
    return false;
}

namespace {

std::mutex runningCheckMutex;
PrivacyService::RunningCheck runningCheck; // under runningCheckMutex

} // namespace

// Replaces the previous check. An empty function is allowed and leaves the profile lock as the
// sole sign of a running browser.
void PrivacyService::setRunningCheck(RunningCheck check) {
    std::lock_guard lock(runningCheckMutex);
    runningCheck = std::move(check);
}

bool PrivacyService::isBrowserRunning(const std::string& word) {
    RunningCheck check;
    {
        // Copied under the lock but called after its release, so a slow check blocks nobody and
        // one that calls setRunningCheck() does not deadlock.
        std::lock_guard lock(runningCheckMutex);
        check = runningCheck;
    }
    // A browser started under a name the check does not know still holds its profile.
    return BrowserProfileLock::isHeld(word) || (check && check(word));
}

// Judges by the browser's data folder, not by the application, so a browser that was removed but
// left its folder behind still counts. The names are lower case, and an unknown one gives false.
bool PrivacyService::isBrowserExist(const std::string& name) {
    std::string tail;
    if (name == "chrome")
        tail = chromeData;
    else if (name == "firefox")
        tail = "/Library/Application Support/Firefox";
    else if (name == "safari")
        tail = "/Library/Safari";
    else
        return false;
    return FileManager::defaultManager().fileExists(storeOnHost(userFolder() + tail));
}

// Reads all three browsers before it returns, so it should not be called on the main queue. When
// beginScan() refuses, nothing is read and done is not called from here.
void PrivacyService::scan(Progress progress, ShowPercent showPercent, Done done) {
    // The rows of a clean that runs are about to leave the table; a scan now would bring them back.
    if (!ModuleCleanService::beginScan(moduleIndex, progress, showPercent, done)) return;
    // Passes on the share just finished, not the running total: 0, then one third three times.
    // cleanModule() instead reports totals of 1/3, 2/3 and 1.
    auto percent = [showPercent](float step) {
        if (showPercent) post([showPercent, step] { showPercent(step); });
    };
    percent(0.0f);
    const float third = 1.0f / 3.0f;
    KindRows chrome, firefox, safari;
    {
        // Held over all three readers, so that no cleaner changes a store while it is read, and
        // released before the rows are posted.
        std::lock_guard session(storeSession());
        chrome = PrivacyFolderInfo::getChromeInfoList(progress);
        percent(third);
        firefox = PrivacyFolderInfo::getFireFoxInfoList(progress);
        percent(third);
        safari = PrivacyFolderInfo::getSafariInfoList(progress);
        percent(third);
    }
    post([chrome = std::move(chrome), firefox = std::move(firefox), safari = std::move(safari)] {
        // The new rows take the old ones' place in one step: no screen sees the browsers empty
        // meanwhile, nor one scan's rows beside another's.
        auto& modules = AppModuleService::appModules();
        // updateModule() only appends, so the old rows must go first or each scan would add a
        // second set.
        if (static_cast<std::size_t>(moduleIndex) < modules.size() && modules[moduleIndex].categories) {
            auto& categories = *modules[moduleIndex].categories;
            for (std::size_t i = 0; i < 3 && i < categories.size(); ++i)
                categories[i].files.clear();
        }
        updateModule(chrome, "chrome");
        updateModule(firefox, "firefox");
        updateModule(safari, "safari");
        // Comes after the rows are in place, so the module counts as being scanned until its table
        // is complete.
        ModuleCleanService::endScan(moduleIndex);
    });
    // Posted after the block above, so the caller hears of the end once the rows are in and the
    // scan is closed.
    post([done] {
        if (done) done();
    });
}

// Appends one browser's kind rows in the order of allKinds; kinds absent from dic are skipped. The
// size is the sum of dic's rows alone, so the category must have been emptied before. An unknown
// browser name changes nothing. Touches the table, so it belongs on the main queue.
void PrivacyService::updateModule(const KindRows& dic, const std::string& kind) {
    std::size_t position;
    if (kind == "chrome")
        position = 0;
    else if (kind == "firefox")
        position = 1;
    else if (kind == "safari")
        position = 2;
    else
        return;
    auto& modules = AppModuleService::appModules();
    if (static_cast<std::size_t>(moduleIndex) >= modules.size()) return;
    auto& categories = modules[moduleIndex].categories;
    if (!categories || position >= categories->size()) return;
    Category& category = (*categories)[position];
    std::int64_t total = 0;
    for (BowserList k : allKinds) {
        auto it = dic.find(k);
        if (it == dic.end()) continue;
        total += it->second->size;
        category.files.push_back(it->second);
    }
    // Replaces the numbers the reader gave with table positions, without gaps: if only the first,
    // fifth and seventh kinds are present, they get 0, 1 and 2.
    for (std::size_t i = 0; i < category.files.size(); ++i)
        category.files[i]->findex = static_cast<std::int64_t>(i);
    category.size = total;
}

// Counts what a clean would take, so it can be lower than the number of ticked rows. Main queue
// only, as it walks the table.
std::int64_t PrivacyService::tickedDownloadedFiles() {
    return static_cast<std::int64_t>(tickedItemRecords({BowserList::DownloadFile}).size());
}

// One mutex for the whole process, shared by the scan and the three cleans below. It is not
// recursive, so code holding it must not call any of them.
std::mutex& PrivacyService::storeSession() {
    static std::mutex session;
    return session;
}

// Gives the bytes erased first and the records second. The index is the browser's position in the
// categories, the same as in updateModule(). holdBack() has to precede clean(), which otherwise
// would not know which records to spare.
std::pair<std::int64_t, std::int64_t> PrivacyService::cleanChrome(std::int64_t ci, std::int64_t* failed,
                                                                  const Held& held) {
    std::lock_guard session(storeSession());
    ChromeStoreCleaner cleaner;
    cleaner.holdBack(held);
    return cleaner.clean(ci, failed);
}

std::pair<std::int64_t, std::int64_t> PrivacyService::cleanFirefox(std::int64_t ci, std::int64_t* failed,
                                                                   const Held& held) {
    std::lock_guard session(storeSession());
    FirefoxStoreCleaner cleaner;
    cleaner.holdBack(held);
    return cleaner.clean(ci, failed);
}

std::pair<std::int64_t, std::int64_t> PrivacyService::cleanSafari(std::int64_t ci, std::int64_t* failed,
                                                                  const Held& held) {
    std::lock_guard session(storeSession());
    SafariStoreCleaner cleaner;
    cleaner.holdBack(held);
    return cleaner.clean(ci, failed);
}

// Call on the main queue, since the ticks are read here. True means only that the clean has begun;
// its outcome arrives through done() on the controller. False means beginClean() refused and
// nothing was changed.
bool PrivacyService::cleanModule(std::shared_ptr<CleanProtocol> cleanController) {
    if (!ModuleCleanService::beginClean(moduleIndex)) return false;
    // The items on disk the clean takes, as one list the other cleans judge theirs against.
    auto plan = std::make_shared<CleanPlan>();
    plan->categories.emplace_back();
    // Only these two kinds name items on disk. Ticked database records are not in the plan and so
    // are never held back by it; the cleaners find them from the category index.
    for (const auto& record : tickedItemRecords({BowserList::DownloadFile, BowserList::LocalStore}))
        plan->categories[0].items.push_back({record, record->findex, -1});
    RunningKeepers::start(moduleIndex, plan);
    DispatchQueue::global().async([cleanController, plan] {
        // Must finish before the loop below, which reads the held marks, and before the first
        // cleaner removes anything.
        RunningKeepers::judge(*plan);
        Held held;
        std::vector<std::string> heldFiles;
        for (const CleanPlan::Item& item : plan->categories[0].items)
            if (item.held) {
                // Held keeps bare pointers. They stay valid because the plan, captured by this
                // block, owns the nodes until the last cleaner is through.
                held.insert(item.node.get());
                heldFiles.push_back(item.node->url.absoluteString());
            }
        // After each browser: its records, one report each as the engine gives them, and the share.
        auto browserDone = [cleanController](std::pair<std::int64_t, std::int64_t> erased, float done) {
            if (!cleanController) return;
            post([cleanController, records = erased.second, done] {
                // Three erased records give three calls of singleSize each, whatever their real
                // sizes; the true byte count comes only with done().
                for (std::int64_t i = 0; i < records; ++i)
                    cleanController->progress("", singleSize);
                cleanController->showPercent(done);
            });
        };
        // One counter goes through all three cleaners, so a failure in any browser makes the whole
        // clean report failure, though the later browsers are still cleaned.
        std::int64_t failed = 0;
        const auto chrome = cleanChrome(0, &failed, held);
        browserDone(chrome, 1.0f / 3.0f);
        const auto firefox = cleanFirefox(1, &failed, held);
        browserDone(firefox, 2.0f / 3.0f);
        const auto safari = cleanSafari(2, &failed, held);
        browserDone(safari, 1.0f);
        const std::int64_t bytes = chrome.first + firefox.first + safari.first;
        const std::int64_t records = chrome.second + firefox.second + safari.second;
        post([cleanController, bytes, records, failed, heldFiles = std::move(heldFiles)] {
            // Ends the clean before telling the controller, so that done() finds the module free
            // again. It runs even without a controller, or the module would stay marked as being
            // cleaned.
            ModuleCleanService::endClean(moduleIndex);
            // What is still in a store must not pass for erased; the items held back are named.
            if (cleanController) cleanController->done(failed == 0, heldFiles, records, bytes);
        });
    });
    return true;
}
