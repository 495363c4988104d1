/*
 * Puts the cleaners of the three browsers in situations where erasing could do harm: a process
 * killed halfway, a browser still running, stores and folders swapped for links, pipes or copies,
 * and downloaded files that changed. The usual path is to lay out stores, scan, tick, disturb the
 * layout, clean, and compare contents taken before with those after. Where the disturbance comes
 * before the scan, the row must say that it could not be read; where it comes after, the ticked
 * records must count as failed and stay in the list.
 */
#include "app/Privacy/PrivacyCleaner.hpp"

#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/Privacy/CleanerSupport.hpp"
#include "tests/app/Privacy/UserLinksSupport.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;
using browserstores::Db;

namespace {

// The clean runs in a child process so that SIGKILL can stop it at an arbitrary point, with no
// chance to tidy up. The many rows keep it writing long enough to be caught.
TEST(PrivacyCleanerTest, AStoreKilledMidCleanIsStillWhole) {
    struct Case {
        std::int64_t ci;
        std::string store;
        std::string table;
        // What shows that the cleaner has begun writing.
        std::string sign;
    };
    TempRoot root;
    browserstores::make(root, 40000);
    const std::string chrome = (root / (browserstores::chromeFolder() + "/History")).string();
    const std::string firefox = (root / (browserstores::firefoxProfile() + "/places.sqlite")).string();
    const Case cases[] = {
        {0, chrome, "visits", chrome + "-journal"},
        {1, firefox, "moz_historyvisits", firefox + "-wal"},
    };
    for (const Case& c : cases) {
        Category& category = cleaning::scanned(c.ci);
        auto visits = cleaning::kindRow(category, Kind::Visit);
        std::set<std::size_t> ticks;
        // Everything but the first visit is ticked. The clean then has to pick out records and
        // cannot empty the table, and a finished run is told by the one row it leaves.
        for (std::size_t i = 1; i < visits->children.size(); ++i)
            ticks.insert(i);
        cleaning::tick(category, visits, ticks);
        // This connection is temporary and closes with the statement, so no SQLite handle is
        // carried across the fork below, which SQLite forbids.
        const std::int64_t before = Db(c.store).count(c.table);
        // The WAL may exist before the clean starts, so growth is the sign and not mere presence.
        // A journal that is not there yet counts from 0.
        const auto walSize = fs::exists(c.sign) ? fs::file_size(c.sign) : 0;

        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            cleaning::run(
                [&] { return c.ci == 0 ? PrivacyService::cleanChrome(0) : PrivacyService::cleanFirefox(1); });
            // Leaves the child at once: it must not go on with the parent's checks, run exit
            // handlers or clear away the root both are using.
            _exit(0);
        }
        // Killed as soon as the cleaner has begun to write.
        auto start = std::chrono::steady_clock::now();
        bool writing = false;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
            // The journal can appear and vanish between the two calls. The overloads that take an
            // error code report this without throwing.
            std::error_code ec;
            if (fs::exists(c.sign, ec) && fs::file_size(c.sign, ec) > walSize) {
                writing = true;
                break;
            }
            int status = 0;
            // A child that ended by itself has now been reaped. Setting child to 0 keeps the code
            // below from signalling a process id that the system may have given to another
            // process.
            if (waitpid(child, &status, WNOHANG) == child) {
                child = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (child > 0) {
            kill(child, SIGKILL);
            // Waits until the killed process is really gone, so that its locks are released before
            // the store is opened.
            waitpid(child, nullptr, 0);
        }
        EXPECT_TRUE(writing) << c.store << ": the cleaner ended before it could be caught";

        // Opening and reading the store lets SQLite roll back a leftover journal or take up the
        // committed part of the WAL. The check is therefore of what the browser would find.
        Db store(c.store);
        EXPECT_EQ(store.integrity(), "ok") << c.store;
        const std::int64_t after = store.count(c.table);
        // One transaction either took effect or did not: the old number of rows or a single one.
        // Any number in between means that the erasing was split up.
        EXPECT_TRUE(after == before || after == 1)
            << c.store << ": " << after << " of " << before << " rows, a clean half done";
    }
}

// A running browser has its stores in use, so the clean must refuse it entirely. The refusal has
// to hold for kinds ticked whole and for single records, so both are mixed here.
TEST(PrivacyCleanerTest, ABrowserThatRunsIsNotCleanedAndWhatIsTickedStaysAsFailed) {
    struct Case {
        std::int64_t ci;
        std::string word;
    };
    const Case cases[] = {{0, "Chrome"}, {1, "Firefox"}, {2, "Safari"}};
    for (const Case& c : cases) {
        TempRoot root;
        browserstores::make(root);
        Category& category = cleaning::scanned(c.ci);
        std::int64_t ticked = 0;
        std::vector<std::size_t> sizes;
        for (std::size_t i = 0; i < category.files.size(); ++i) {
            const auto& row = category.files[i];
            // One kind of each two whole, the others record by record.
            if (i % 2 == 0 || row->children.size() < 2) {
                cleaning::tick(category, row);
                ticked += static_cast<std::int64_t>(row->children.size());
            } else {
                cleaning::tick(category, row, {0, row->children.size() - 1});
                ticked += 2;
            }
            sizes.push_back(row->children.size());
        }
        ASSERT_GT(ticked, 0);
        const auto before = browserstores::contents(root.path());
        // The check is replaced for the whole process and its lambda refers to this round's case,
        // so it has to be taken out again before the case goes out of scope.
        PrivacyService::setRunningCheck([&](const std::string& word) { return word == c.word; });
        std::int64_t failed = 0;
        const auto totals = cleaning::run([&] {
            return c.ci == 0   ? PrivacyService::cleanChrome(0, &failed)
                   : c.ci == 1 ? PrivacyService::cleanFirefox(1, &failed)
                               : PrivacyService::cleanSafari(2, &failed);
        });
        PrivacyService::setRunningCheck(nullptr);
        EXPECT_EQ(totals, (std::pair<std::int64_t, std::int64_t>{0, 0})) << c.word;
        // Each ticked record counts as failed: a kind of five ticked whole adds 5, and one ticked
        // at its two ends adds 2.
        EXPECT_EQ(failed, ticked) << c.word;
        EXPECT_TRUE(browserstores::contents(root.path()) == before) << c.word << ": a store changed";
        for (std::size_t i = 0; i < category.files.size(); ++i)
            EXPECT_EQ(category.files[i]->children.size(), sizes[i])
                << c.word << " " << category.files[i]->name;
    }
}

TEST(PrivacyCleanerTest, AStoreThatIsALinkIsNeitherReadNorChanged) {
    struct Case {
        std::int64_t ci;
        std::string store;
        Kind kind;
    };
    const std::string chrome = browserstores::chromeFolder();
    const std::string firefox = browserstores::firefoxProfile();
    const std::string safari = browserstores::safariFolder();
    const Case cases[] = {
        {0, chrome + "/History", Kind::Visit},        {0, chrome + "/Cookies", Kind::Cookie},
        {1, firefox + "/places.sqlite", Kind::Visit}, {1, firefox + "/formhistory.sqlite", Kind::Auto},
        {1, firefox + "/logins.json", Kind::Login},   {2, safari + "/History.db", Kind::Visit},
    };
    for (const Case& c : cases) {
        TempRoot root;
        browserstores::make(root);
        Category& category = cleaning::scanned(c.ci);
        // The rows come from a scan of the real store. The link is put in afterwards, so it is the
        // cleaner and not the reader that has to notice it.
        auto records = cleaning::kindRow(category, c.kind);
        ASSERT_GE(records->children.size(), 2u) << c.store;
        // The store moves out of the browser's folder and a link to it takes its place.
        const fs::path store = root / c.store;
        const fs::path outside =
            root / (browserstores::userFolder() + "/Documents/" + store.filename().string());
        fs::create_directories(outside.parent_path());
        // A store in WAL mode is moved together with its WAL. Otherwise recent rows would stay
        // behind and the store outside would not be complete.
        for (const std::string suffix : {"", "-wal"})
            if (fs::exists(store.string() + suffix))
                fs::rename(store.string() + suffix, outside.string() + suffix);
        fs::create_symlink(outside, store);
        const auto before = browserstores::contents(outside.parent_path());

        cleaning::tick(category, records, {0, 1});
        std::int64_t failed = 0;
        const auto totals = cleaning::run([&] {
            return c.ci == 0   ? PrivacyService::cleanChrome(0, &failed)
                   : c.ci == 1 ? PrivacyService::cleanFirefox(1, &failed)
                               : PrivacyService::cleanSafari(2, &failed);
        });
        EXPECT_EQ(totals.second, 0) << c.store;
        EXPECT_EQ(failed, 2) << c.store;
        // Scanning again with the link in place also covers the reader: opening the store through
        // the link could write to the files beside it.
        cleaning::scanned(c.ci);
        EXPECT_TRUE(browserstores::contents(outside.parent_path()) == before) << c.store << " changed";
        EXPECT_TRUE(fs::is_symlink(store)) << c.store;
    }
}

namespace {

// One store to be replaced by a link. The path is relative to the root and also serves as the key
// under which the fixture records where the link leads; kind is the row that has to react to it.
struct LinkCase {
    std::int64_t ci;
    std::string store;
    Kind kind;
};

// The store folders and files below the profiles, and the side stores the browsers restore from.
std::vector<LinkCase> linkCases() {
    const std::string chrome = browserstores::chromeFolder();
    const std::string firefox = browserstores::firefoxProfile();
    return {
        {0, chrome + "/Local Storage", Kind::LocalStore},
        {0, chrome + "/shared_proto_db", Kind::Download},
        {1, firefox + "/storage/default", Kind::LocalStore},
        {1, firefox + "/storage", Kind::LocalStore},
        {1, firefox + "/logins.json", Kind::Login},
        {1, firefox + "/logins-backup.json", Kind::Login},
    };
}

// Takes 0 for Chrome, while any other number runs the Firefox clean, so Safari cases cannot go
// through here. The caller sets failed to 0 first and reads it after the call.
std::pair<std::int64_t, std::int64_t> cleanBrowser(std::int64_t ci, std::int64_t& failed) {
    return cleaning::run([&] {
        return ci == 0 ? PrivacyService::cleanChrome(0, &failed) : PrivacyService::cleanFirefox(1, &failed);
    });
}

// What the stores the browser restores from, and History, still hold.
std::map<std::string, std::string> storesOf(const TempRoot& root) {
    // Puts both browsers' contents in one map for a single comparison. Since insert keeps what is
    // there, Chrome's entry would win if a name occurred in both.
    std::map<std::string, std::string> out = browserstores::contents(root / browserstores::chromeFolder());
    for (auto& entry : browserstores::contents(root / browserstores::firefoxProfile()))
        out.insert(entry);
    return out;
}

} // namespace

TEST(PrivacyCleanerTest, AStoreBehindALinkIsShownUnreadAndNeverChanged) {
    for (const LinkCase& c : linkCases()) {
        TempRoot root;
        const nlohmann::json made = browserstores::make(root, 0, {c.store});
        const fs::path target = made["linked"][c.store].get<std::string>();
        // The parent folder is taken, so that a file newly made beside the target would show as
        // well as a change within it.
        const auto before = browserstores::contents(target.parent_path());
        Category& category = cleaning::scanned(c.ci);
        auto records = cleaning::kindRow(category, c.kind);
        ASSERT_TRUE(records) << c.store;
        EXPECT_TRUE(browserstores::saysUnreadable(records)) << c.store;
        // The whole browser ticked, which ticks that row too.
        AppModuleService::updateState(1, PrivacyService::moduleIndex, c.ci, -1, -1);
        std::int64_t failed = 0;
        cleanBrowser(c.ci, failed);
        EXPECT_TRUE(browserstores::contents(target.parent_path()) == before) << c.store << " changed";
        EXPECT_TRUE(fs::is_symlink(root / c.store)) << c.store;
        EXPECT_TRUE(browserstores::saysUnreadable(records)) << c.store << ": its row stays";
    }
}

// One store of a kind that holds several, a link: it says it could not be read, stays as it is,
// and the stores beside it are offered and erased as ever.
TEST(PrivacyCleanerTest, AStoreFolderThatIsALinkIsShownUnreadBesideTheOthers) {
    const std::string chrome = browserstores::chromeFolder();
    const std::string firefox = browserstores::firefoxProfile();
    const LinkCase cases[] = {
        {0, chrome + "/Local Storage/leveldb", Kind::LocalStore},
        {1, firefox + "/storage/default/https+++github.com", Kind::LocalStore},
    };
    for (const LinkCase& c : cases) {
        TempRoot root;
        const nlohmann::json made = browserstores::make(root, 0, {c.store});
        const fs::path target = made["linked"][c.store].get<std::string>();
        const auto before = browserstores::contents(target);
        Category& category = cleaning::scanned(c.ci);
        auto records = cleaning::kindRow(category, c.kind);
        ASSERT_TRUE(records) << c.store;
        const auto names = browserstores::names(records->children);
        // Exactly one record stands for the linked store, and it does so under the unreadable
        // name. The store's own name must not be offered beside it.
        EXPECT_EQ(std::count(names.begin(), names.end(), PrivacyService::unreadableName), 1) << c.store;
        EXPECT_EQ(std::count(names.begin(), names.end(), fs::path(c.store).filename().string()), 0)
            << c.store;
        ASSERT_GE(records->children.size(), 2u) << c.store << ": the other stores are offered";

        AppModuleService::updateState(1, PrivacyService::moduleIndex, c.ci, -1, -1);
        std::int64_t failed = 0;
        const auto totals = cleanBrowser(c.ci, failed);
        EXPECT_GT(totals.second, 0) << c.store;
        // The unread record was ticked with the rest, but it never stood for anything that could
        // be erased, so it is no failure.
        EXPECT_EQ(failed, 0) << c.store;
        EXPECT_TRUE(fs::is_symlink(root / c.store)) << c.store;
        EXPECT_TRUE(browserstores::contents(target) == before) << c.store << " changed";
        EXPECT_EQ(browserstores::names(records->children),
                  std::vector<std::string>{PrivacyService::unreadableName})
            << c.store << ": only the unread store is left";
    }
}

TEST(PrivacyCleanerTest, AStoreLinkedAfterTheScanKeepsItsRecordsAndSoDoesTheStoreItWouldRestore) {
    for (const LinkCase& c : linkCases()) {
        // A kind ticked whole and a single ticked record are both tried, since either way the
        // clean has to stop before it reaches the link.
        for (bool whole : {true, false}) {
            TempRoot root;
            browserstores::make(root);
            Category& category = cleaning::scanned(c.ci);
            auto records = cleaning::kindRow(category, c.kind);
            ASSERT_GE(records->children.size(), 2u) << c.store;
            const std::size_t rows = records->children.size();
            // Moved out and linked to only now, as the clean begins.
            const fs::path store = root / c.store;
            const fs::path target =
                root / (browserstores::userFolder() + "/Documents/Linked/" + store.filename().string());
            fs::create_directories(target.parent_path());
            fs::rename(store, target);
            fs::create_symlink(target, store);
            const auto before = browserstores::contents(target.parent_path());
            // Taken in addition to the target, because several of these stores have a twin from
            // which the browser restores. Erasing one while the other is out of reach would bring
            // the records back or leave the two at odds.
            const auto stores = storesOf(root);

            if (whole)
                cleaning::tick(category, records);
            else
                cleaning::tick(category, records, {0});
            std::int64_t failed = 0;
            const auto totals = cleanBrowser(c.ci, failed);
            const std::string label = c.store + (whole ? " whole" : " in part");
            EXPECT_EQ(totals.second, 0) << label;
            // With five records, a kind ticked whole has to report 5 failures and the partial tick
            // 1.
            EXPECT_EQ(failed, whole ? static_cast<std::int64_t>(rows) : 1) << label;
            EXPECT_EQ(records->children.size(), rows) << label << ": the records stay in the list";
            EXPECT_TRUE(browserstores::contents(target.parent_path()) == before) << label << " changed";
            EXPECT_TRUE(storesOf(root) == stores) << label << ": a store changed";
        }
    }
}

// The folders on the way to a browser's profile are its user's to lay out: through the links the
// user put there, every browser's stores read as they do without, each kind with all its rows,
// and a clean of everything erases what it erases without.
TEST(PrivacyCleanerTest, StoresReachedThroughTheUsersOwnLinksAreReadAndCleaned) {
    using Layout = userlinks::Change;
    // One vector in rows stands for one kind: its name first, then its records' names in order. A
    // kind that is missing or moved makes the comparison fail just as a changed record does.
    struct Outcome {
        std::vector<std::vector<std::string>> rows;
        std::pair<std::int64_t, std::int64_t> erased;
        std::int64_t failed = 0;
    };
    const auto readAndClean = [](std::int64_t ci) {
        Outcome out;
        Category& category = cleaning::scanned(ci);
        // The names are collected before the clean, which takes the erased records out of these
        // same rows.
        for (const auto& row : category.files) {
            out.rows.push_back({row->name});
            for (const std::string& name : browserstores::names(row->children))
                out.rows.back().push_back(name);
        }
        AppModuleService::updateState(1, PrivacyService::moduleIndex, ci, -1, -1);
        out.erased = cleaning::run([&] {
            return ci == 0   ? PrivacyService::cleanChrome(0, &out.failed)
                   : ci == 1 ? PrivacyService::cleanFirefox(1, &out.failed)
                             : PrivacyService::cleanSafari(2, &out.failed);
        });
        return out;
    };
    const auto linked = userlinks::linkedOut;
    const std::string user = browserstores::userFolder();
    const std::string support = user + "/Library/Application Support";
    const struct {
        const char* name;
        Layout layout;
    } cases[] = {
        {"the root reached through a link", userlinks::rootThroughALink},
        {"/Users a link", linked("/Users")},
        {"the home a link", linked(user)},
        {"~/Library a link", linked(user + "/Library")},
        {"Google a link to another disk", linked(support + "/Google")},
        {"Firefox a link to another disk", linked(support + "/Firefox")},
        {"the Firefox profile a link", linked(browserstores::firefoxProfile())},
        {"Chrome's profile a link", linked(browserstores::chromeFolder())},
        {"~/Library/Safari a link", linked(browserstores::safariFolder())},
    };
    // The outcome for each browser without any links, worked out once and used as the yardstick
    // for every layout.
    std::map<std::int64_t, Outcome> plain;
    {
        TempRoot root;
        browserstores::make(root);
        for (std::int64_t ci : {0, 1, 2})
            plain[ci] = readAndClean(ci);
    }
    for (const auto& c : cases) {
        TempRoot root;
        browserstores::make(root);
        // Empty unless the layout needs changed environment variables. It is declared after the
        // root and so is destroyed before it.
        std::unique_ptr<ScopedEnvironment> env;
        c.layout(root, env);
        for (std::int64_t ci : {0, 1, 2}) {
            const std::string label = std::string(c.name) + ", browser " + std::to_string(ci);
            const Outcome out = readAndClean(ci);
            EXPECT_EQ(out.rows, plain[ci].rows) << label;
            for (const auto& row : out.rows)
                EXPECT_EQ(std::count(row.begin(), row.end(), PrivacyService::unreadableName), 0)
                    << label << ": " << row.front();
            // Equality alone would also hold if both cleans had erased nothing, so the count must
            // be above 0 too.
            EXPECT_GT(out.erased.second, 0) << label;
            EXPECT_EQ(out.erased.second, plain[ci].erased.second) << label;
            EXPECT_EQ(out.failed, 0) << label;
        }
    }
}

// What is at a downloaded file's path, the bytes of the file a link there leads to.
std::string bytesAt(const fs::path& file) {
    // A file that cannot be opened gives an empty text, the same as an empty file, so the callers
    // check for existence separately.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opening with trunc replaces the bytes of an existing file in place, while removing it first
// makes a new file. The changes below use both ways.
void writeBytes(const fs::path& file, std::size_t size, char fill) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, fill);
}

// A downloaded file goes only while it is the file the scan listed, and lies where it did: in the
// home, through no link and in no package.
TEST(PrivacyCleanerTest, ADownloadedFileChangedOrMovedSinceTheScanStays) {
    const std::string user = browserstores::userFolder();
    struct Change {
        const char* name;
        std::function<void(const TempRoot&, const fs::path&)> make;
    };
    const Change changes[] = {
        {"rewritten in place with the user's own text",
         [](const TempRoot&, const fs::path& file) { writeBytes(file, 30022, 'u'); }},
        {"replaced by another file of its size",
         [](const TempRoot&, const fs::path& file) {
             // The size has to be read before the file is removed, so that the newcomer matches it
             // and cannot be told apart by size.
             const auto size = fs::file_size(file);
             fs::remove(file);
             writeBytes(file, size, 'n');
         }},
        {"its folder swapped for a link to Documents holding a file of its name and size",
         [user](const TempRoot& root, const fs::path& file) {
             const fs::path documents = root / (user + "/Documents");
             fs::create_directories(documents);
             // Written while the original is still at its path, since its size is copied.
             // Afterwards the old path leads, through the link, to a file with the same name and
             // size but other bytes.
             writeBytes(documents / file.filename(), fs::file_size(file), 'd');
             fs::rename(file.parent_path(), root / (user + "/Downloads before"));
             fs::create_directory_symlink(documents, file.parent_path());
         }},
        {"its folder moved away and reached through a link",
         [user](const TempRoot& root, const fs::path& file) {
             // Here the file itself is untouched and is the very one that was listed. Only the way
             // to it now passes through a link, and that alone has to keep it.
             const fs::path moved = root / (user + "/Documents/Moved");
             fs::create_directories(moved.parent_path());
             fs::rename(file.parent_path(), moved);
             fs::create_directory_symlink(moved, file.parent_path());
         }},
        {"its folder marked as a package",
         [](const TempRoot&, const fs::path& file) {
             // A Contents folder with a PkgInfo file makes the surrounding folder look like a
             // macOS package, whose inside must not be cleaned piece by piece.
             fs::create_directories(file.parent_path() / "Contents");
             writeBytes(file.parent_path() / "Contents/PkgInfo", 8, 'p');
         }},
    };
    for (std::int64_t ci : {0, 1, 2}) {
        for (const Change& change : changes) {
            const std::string label = std::to_string(ci) + ": " + change.name;
            TempRoot root;
            browserstores::make(root);
            Category& category = cleaning::scanned(ci);
            auto files = cleaning::kindRow(category, Kind::DownloadFile);
            ASSERT_TRUE(files && !files->children.empty()) << label;
            const std::size_t rows = files->children.size();
            const fs::path file = files->children[0]->url.path();
            change.make(root, file);
            // Read after the change and not before it: whatever now stands at the path is the
            // user's and has to stay as it is.
            const std::string there = bytesAt(file);

            cleaning::tick(category, files, {0});
            std::int64_t failed = 0;
            const auto totals = cleaning::run([&] {
                return ci == 0   ? PrivacyService::cleanChrome(0, &failed)
                       : ci == 1 ? PrivacyService::cleanFirefox(1, &failed)
                                 : PrivacyService::cleanSafari(2, &failed);
            });
            // The pair must be {0, 0}, as a file left alone may add neither to the bytes nor to
            // the records, and is counted in failed.
            EXPECT_EQ(totals, (std::pair<std::int64_t, std::int64_t>{0, 0})) << label;
            EXPECT_EQ(failed, 1) << label;
            EXPECT_TRUE(fs::exists(file)) << label;
            EXPECT_EQ(bytesAt(file), there) << label;
            EXPECT_EQ(files->children.size(), rows) << label << ": its row stays";
        }
    }
}

TEST(PrivacyCleanerTest, AStoreThatCouldNotBeReadIsNeverErasedWhole) {
    struct Case {
        std::int64_t ci;
        std::string store;
        std::string table;
    };
    const Case cases[] = {
        {0, browserstores::chromeFolder() + "/Cookies", "cookies"},
        {1, browserstores::firefoxProfile() + "/cookies.sqlite", "moz_cookies"},
    };
    for (const Case& c : cases) {
        TempRoot root;
        browserstores::make(root);
        Db holder(root / c.store);
        std::int64_t count = holder.count(c.table);
        // The update writes the same values back, so it changes no cookie but takes the write
        // lock. The scan below then cannot read the store.
        holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE " + c.table +
                    " SET name = name;");
        Category& category = cleaning::scanned(c.ci);
        // The transaction ends between the scan and the clean with nothing committed, so the
        // number counted at the start still holds.
        holder.exec("ROLLBACK");
        auto cookies = cleaning::kindRow(category, Kind::Cookie);
        ASSERT_TRUE(browserstores::saysUnreadable(cookies)) << c.store;
        AppModuleService::updateState(1, PrivacyService::moduleIndex, c.ci, -1, -1);
        std::int64_t failed = 0;
        const auto totals = cleanBrowser(c.ci, failed);
        EXPECT_GT(totals.second, 0) << c.store << ": the other kinds are erased";
        EXPECT_EQ(failed, 0) << c.store;
        // The danger is a kind ticked whole being erased by emptying its table. Its row held just
        // the note that the store was unreadable, so no cookie in it was ever agreed to.
        EXPECT_EQ(holder.count(c.table), count) << c.store << ": cookies the user never saw went";
        EXPECT_TRUE(browserstores::saysUnreadable(cookies)) << c.store;
    }
}

} // namespace

namespace {

// Runs work on a worker while the test serves the main queue; true when it ended by itself. Work
// held on the pipe is then let go by a writer opened on it, so that the test goes on to tell.
bool endsWithoutAWriter(const fs::path& pipe, const std::function<void()>& work) {
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        work();
        finished = true;
    });
    // The answer is settled by this first wait. Work that ends later, once a writer has let it go,
    // still counts as having waited.
    const bool ended = MainQueue::drainUntil([&] { return finished.load(); }, std::chrono::seconds(30));
    while (!finished) {
        // With O_NONBLOCK the open fails at once when nobody is reading, so the test cannot hang
        // here itself. When a reader is waiting, the open succeeds, and closing again gives that
        // reader the end of the file.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        // Tried over and over because the work may open the pipe more than once. The main queue is
        // served in between, as the worker may be waiting for it.
        MainQueue::drainUntil([&] { return finished.load(); }, std::chrono::milliseconds(100));
    }
    worker.join();
    MainQueue::drain();
    return ended;
}

// Removing a file that does not exist is no error, so this also works for a WAL that is not there.
// A failed assertion returns from this helper alone and not from the test that called it.
void putPipeAt(const fs::path& file) {
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
}

} // namespace

// A pipe where a store file should be would hold a read of it until some program wrote to it: the
// scan and the clean pass it by, and a store that is one shows as not read.
TEST(PrivacyCleanerTest, AStoreFileThatIsAPipeIsPassedByAndShownUnread) {
    struct Case {
        std::int64_t ci;
        std::string file;
        // The kinds that then say their store could not be read.
        std::vector<Kind> unread;
    };
    const std::string chrome = browserstores::chromeFolder();
    const std::string firefox = browserstores::firefoxProfile();
    const std::string safari = browserstores::safariFolder();
    // These four kinds are read from the same history store, so they become unreadable together.
    const std::vector<Kind> history = {Kind::Visit, Kind::Download, Kind::DownloadFile, Kind::KeyWord};
    const Case cases[] = {
        {0, chrome + "/History", history},
        {0, chrome + "/Cookies", {Kind::Cookie}},
        {0, chrome + "/Bookmarks", {}},
        {1, firefox + "/places.sqlite", history},
        {1, firefox + "/places.sqlite-wal", history},
        {1, firefox + "/logins.json", {Kind::Login}},
        {1, firefox + "/logins-backup.json", {Kind::Login}},
        {1, browserstores::userFolder() + "/Library/Application Support/Firefox/installs.ini", {}},
        {2, safari + "/History.db", {Kind::Visit}},
        {2, safari + "/Downloads.plist", {}},
    };
    // Reads without touching the category, so that it can run on the worker while the test thread
    // serves the main queue. The scanned helper serves that queue itself.
    const auto read = [](std::int64_t ci) {
        return ci == 0   ? PrivacyFolderInfo::getChromeInfoList(nullptr)
               : ci == 1 ? PrivacyFolderInfo::getFireFoxInfoList(nullptr)
                         : PrivacyFolderInfo::getSafariInfoList(nullptr);
    };
    for (const Case& c : cases) {
        // In place before the scan.
        {
            TempRoot root;
            browserstores::make(root);
            const fs::path pipe = root / c.file;
            putPipeAt(pipe);
            PrivacyService::KindRows rows;
            EXPECT_TRUE(endsWithoutAWriter(pipe,
                                           [&] {
                                               std::lock_guard session(PrivacyService::storeSession());
                                               rows = read(c.ci);
                                           }))
                << c.file << ": the scan waited";
            for (Kind kind : c.unread)
                EXPECT_TRUE(browserstores::saysUnreadable(rows[kind]))
                    << c.file << ": " << PrivacyService::rawValue(kind);
            // A pipe in place of a file with no kind of its own must not spoil the rest: the
            // visits still have to be read.
            if (c.unread.empty()) {
                EXPECT_FALSE(browserstores::saysUnreadable(rows[Kind::Visit])) << c.file;
            }
        }
        // Put there after the scan, as the clean begins.
        {
            TempRoot root;
            browserstores::make(root);
            cleaning::scanned(c.ci);
            const fs::path pipe = root / c.file;
            putPipeAt(pipe);
            // The whole browser is ticked so that the clean has a reason to go to each store, the
            // one that is now a pipe included.
            AppModuleService::updateState(1, PrivacyService::moduleIndex, c.ci, -1, -1);
            EXPECT_TRUE(endsWithoutAWriter(pipe,
                                           [&] {
                                               std::int64_t failed = 0;
                                               c.ci == 0   ? PrivacyService::cleanChrome(0, &failed)
                                               : c.ci == 1 ? PrivacyService::cleanFirefox(1, &failed)
                                                           : PrivacyService::cleanSafari(2, &failed);
                                           }))
                << c.file << ": the clean waited";
            // The pipe has to be there still, neither removed nor replaced by a rewritten file.
            EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo) << c.file;
        }
    }
}

// The profile folder, or a folder on the way to it, put in another's place after the scan: the
// clean leaves what stands there now, erases nothing, and the rows stay as not cleaned.
TEST(PrivacyCleanerTest, AProfileThatIsNoLongerTheFolderTheScanReadIsLeft) {
    struct Case {
        std::int64_t ci;
        std::string folder;
        // A link to another folder, or another folder itself, in its place.
        bool link;
        // Kept elsewhere behind a link already as the scan read it: the link leads elsewhere now.
        bool linkedBefore = false;
    };
    const std::string support = browserstores::userFolder() + "/Library/Application Support";
    const Case cases[] = {
        {0, browserstores::chromeFolder(), true},
        {0, browserstores::chromeFolder(), false},
        {0, support + "/Google", true},
        {1, browserstores::firefoxProfile(), true},
        {1, browserstores::firefoxProfile(), false},
        {1, browserstores::firefoxProfiles(), true},
        {0, support + "/Google", true, true},
        {1, browserstores::firefoxProfile(), true, true},
    };
    for (const Case& c : cases) {
        const std::string label = c.folder + (c.linkedBefore ? " linked, then led elsewhere"
                                              : c.link       ? " linked"
                                                             : " replaced");
        TempRoot root;
        browserstores::make(root);
        // Done before the scan, so the profile is first read through a link that is accepted. What
        // changes later is where the link leads.
        if (c.linkedBefore) userlinks::linkOut(root, c.folder);
        Category& category = cleaning::scanned(c.ci);
        AppModuleService::updateState(1, PrivacyService::moduleIndex, c.ci, -1, -1);
        std::int64_t ticked = 0;
        std::vector<std::vector<std::string>> rows;
        for (const auto& row : category.files) {
            // The whole browser is ticked, so each record in the list is a ticked one and the sum
            // is the number of failures to expect.
            ticked += static_cast<std::int64_t>(row->children.size());
            rows.push_back(browserstores::names(row->children));
        }
        ASSERT_GT(ticked, 0) << label;

        // A copy of the folder, holding stores the scan never read, takes its place.
        const fs::path folder = root / c.folder;
        const fs::path copy =
            c.link ? root / (browserstores::userFolder() + "/Documents/Other") / folder.filename()
                   : fs::path(folder.string() + ".new");
        fs::create_directories(copy.parent_path());
        // The copy has the same names and contents as the folder that was read. A clean that went
        // by paths or contents alone would take it for the profile.
        fs::copy(folder, copy, fs::copy_options::recursive);
        // If the folder is itself a link, rename moves the link and not what it leads to, so the
        // name is free for the newcomer in either case.
        fs::rename(folder, folder.string() + ".read");
        if (c.link)
            fs::create_symlink(copy, folder);
        else
            fs::rename(copy, folder);
        // The contents are taken from the real folder and not through the link, both here and
        // after the clean.
        const fs::path standing = c.link ? copy : folder;
        const auto before = browserstores::contents(standing);
        // The folder the scan did read is watched as well: the clean must not follow it to its new
        // name.
        const auto read = browserstores::contents(folder.string() + ".read");

        std::int64_t failed = 0;
        const auto totals = cleanBrowser(c.ci, failed);
        EXPECT_EQ(totals.second, 0) << label;
        EXPECT_EQ(failed, ticked) << label << ": every ticked record is not cleaned";
        EXPECT_TRUE(browserstores::contents(standing) == before) << label << ": its stores changed";
        EXPECT_TRUE(browserstores::contents(folder.string() + ".read") == read) << label;
        std::vector<std::vector<std::string>> after;
        for (const auto& row : category.files)
            after.push_back(browserstores::names(row->children));
        EXPECT_EQ(after, rows) << label << ": the rows stay";
    }
}
