/*
 * Checks how the privacy scan turns Chrome's SQLite stores, downloads and local-storage folder
 * into one row per kind of data. Each test starts from a fresh fixture on disk, runs the whole
 * scan through PrivacyFolderInfo, and compares the rows with the fixture's JSON summary or with
 * values queried straight from the same stores. Later tests remove, empty or lock a store first,
 * to pin down the difference between a kind that is left out, one that is empty and one that is
 * unreadable.
 */
#include "app/Privacy/ChromeStoreReader.hpp"

#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "app/Privacy/SQLiteUtil.hpp"
#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/ScanRecorder.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;
using browserstores::Db;

namespace {

class ChromeStoreReaderTest : public ::testing::Test {
protected:
    // Declaration order matters: members are initialised from top to bottom, so the root must
    // exist before the fixture is made in it, and the JSON before its chrome part is taken.
    TempRoot root;
    nlohmann::json made = browserstores::make(root);
    nlohmann::json chrome = made["chrome"];
    fs::path folder = root / browserstores::chromeFolder();
    ScanRecorder recorder;
};

TEST_F(ChromeStoreReaderTest, EveryKindComesFromTheFixtureStores) {
    PrivacyService::KindRows rows = PrivacyFolderInfo::getChromeInfoList(recorder.progress());
    EXPECT_EQ(browserstores::kindsInOrder(rows),
              (std::vector<Kind>{Kind::Visit, Kind::Download, Kind::DownloadFile, Kind::KeyWord, Kind::Cookie,
                                 Kind::Login, Kind::Auto, Kind::LocalStore}));
    for (const auto& [kind, row] : rows) {
        EXPECT_EQ(row->name, PrivacyService::rawValue(kind));
        EXPECT_TRUE(row->isPackage);
        // A kind's size is the sum of its children's sizes, so the total and the listed entries
        // must be changed together.
        EXPECT_EQ(row->size, browserstores::sumOfSizes(row->children)) << row->name;
    }
    EXPECT_EQ(rows[Kind::Visit]->children.size(), chrome["visits"].get<std::size_t>());
    EXPECT_EQ(rows[Kind::Download]->children.size(), chrome["downloads"].size());
    EXPECT_EQ(rows[Kind::KeyWord]->children.size(), chrome["searches"].get<std::size_t>());
    EXPECT_EQ(rows[Kind::Cookie]->children.size(), chrome["cookies"].get<std::size_t>());
    EXPECT_EQ(rows[Kind::Login]->children.size(), chrome["logins"].get<std::size_t>());
    EXPECT_EQ(rows[Kind::Auto]->children.size(), chrome["autofill"].get<std::size_t>());

    // The progress names each store opened, six queries, then the local-storage folder.
    const std::string history = (folder / "History").string();
    // Eight kinds give only seven paths: History supplies four kinds but is named three times.
    // Both the order and the repeats are part of the expectation.
    EXPECT_EQ(recorder.paths(),
              (std::vector<std::string>{history, history, history, (folder / "Cookies").string(),
                                        (folder / "Login Data").string(), (folder / "Web Data").string(),
                                        (folder / "Local Storage").string()}));
}

TEST_F(ChromeStoreReaderTest, VisitsAreKeyedByTheVisitAndNamedByTheAddress) {
    PrivacyService::KindRows rows = PrivacyFolderInfo::getChromeInfoList(nullptr);
    Db history(folder / "History");
    const auto& visits = rows[Kind::Visit]->children;
    // This has to stop the test on failure, because visits[0] is read further down.
    ASSERT_FALSE(visits.empty());
    for (const auto& visit : visits) {
        // visits.url holds the id of a row in urls, not an address, hence the join to get the
        // text.
        std::string url = history.scalar("select urls.url from visits join urls on visits.url = urls.id "
                                         "where visits.id = " +
                                         visit->dbNumber);
        EXPECT_EQ(visit->name, url) << "visit " << visit->dbNumber;
        std::string stamp = history.scalar("select visit_time from visits where id = " + visit->dbNumber);
        EXPECT_DOUBLE_EQ(visit->date.timeIntervalSince1970,
                         std::stod(stamp) / 1e6 - ChromeStoreReader::epochOffset);
    }
    EXPECT_GE(std::stoll(visits[0]->dbNumber), 501) << "the visit's id, not the page's";

    const auto& cookies = rows[Kind::Cookie]->children;
    std::vector<std::string> hosts = browserstores::names(cookies);
    // std::unique drops only neighbouring duplicates, so the hosts are sorted first. Several
    // cookies may share a host, while the fixture lists each host once, in sorted order.
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    EXPECT_EQ(hosts, chrome["cookie_hosts"].get<std::vector<std::string>>());
    Db cookieStore(folder / "Cookies");
    // A cookie row is keyed by creation_utc, so that column finds it again.
    EXPECT_EQ(cookieStore.scalar("select host_key from cookies where creation_utc = " + cookies[0]->dbNumber),
              cookies[0]->name);

    // Each date from Chrome's own epoch and unit: microseconds since 1601.
    auto chromeDate = [](const std::string& stamp) {
        // For example, a stamp of 13344473600000000 is 13344473600 seconds since 1601; less the
        // 11644473600 seconds between 1601 and 1970, that gives 1700000000, a date in November
        // 2023.
        return std::stod(stamp) / 1e6 - ChromeStoreReader::epochOffset;
    };
    for (const auto& search : rows[Kind::KeyWord]->children) {
        EXPECT_DOUBLE_EQ(
            search->date.timeIntervalSince1970,
            chromeDate(history.scalar("select last_visit_time from urls where id = " + search->dbNumber)));
        EXPECT_TRUE(search->url.absoluteString().starts_with("https://www.google.com/search?q="));
        EXPECT_EQ(
            history.scalar("select count(*) from keyword_search_terms where url_id = " + search->dbNumber),
            "1");
    }
    Db logins(folder / "Login Data");
    for (const auto& login : rows[Kind::Login]->children) {
        // A login's key is three parts joined by two commas rather than a single id, so the query
        // below finds the row by signon_realm, which is the login's name.
        EXPECT_EQ(std::count(login->dbNumber.begin(), login->dbNumber.end(), ','), 2) << login->dbNumber;
        const double date = login->date.timeIntervalSince1970;
        EXPECT_DOUBLE_EQ(date,
                         chromeDate(logins.scalar("select date_created from logins where signon_realm = '" +
                                                  login->name + "'")));
        // The equality above uses the same epochOffset on both sides and would hold even if that
        // constant were wrong. These fixed bounds, roughly 2017 to 2049, catch a wrong offset or
        // unit.
        EXPECT_GT(date, 1.5e9);
        EXPECT_LT(date, 2.5e9) << "a date of this century";
    }
}

TEST_F(ChromeStoreReaderTest, DownloadedFilesAreThoseStillOnDisk) {
    PrivacyService::KindRows rows = PrivacyFolderInfo::getChromeInfoList(nullptr);
    const auto& files = rows[Kind::DownloadFile]->children;
    std::vector<std::string> expected;
    std::int64_t bytes = 0;
    // Named by the file's name; the row's path line shows its folder.
    for (const auto& f : chrome["download_files"]) {
        expected.push_back(fs::path(f["path"].get<std::string>()).filename().string());
        bytes += f["size"].get<std::int64_t>();
    }
    std::vector<std::string> found = browserstores::names(files);
    // Both lists are sorted, so this test does not depend on the order in which files are listed.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(rows[Kind::DownloadFile]->size, bytes);
    for (const auto& f : files) {
        EXPECT_TRUE(fs::is_regular_file(f->url.path())) << f->url.absoluteString();
        EXPECT_EQ(f->dbNumber, "");
    }
}

TEST_F(ChromeStoreReaderTest, LocalStorageListsFilesAndFoldersButNoJournals) {
    PrivacyService::KindRows rows = PrivacyFolderInfo::getChromeInfoList(nullptr);
    const auto& local = rows[Kind::LocalStore];
    std::vector<std::string> expected;
    std::int64_t bytes = 0;
    // A JSON object iterates in key order here, so the expected names are already sorted. The
    // found names are not sorted before comparing, which makes the reader's own order part of the
    // check.
    for (const auto& [name, size] : chrome["local_storage"].items()) {
        expected.push_back(name);
        bytes += size.get<std::int64_t>();
    }
    EXPECT_EQ(browserstores::names(local->children), expected) << "sorted, hidden and journal files left out";
    EXPECT_EQ(local->size, bytes);
    // A folder that exists but is empty keeps its row, with no children; once the folder itself is
    // gone, the row disappears too.
    fs::remove_all(folder / "Local Storage");
    fs::create_directories(folder / "Local Storage");
    rows = PrivacyFolderInfo::getChromeInfoList(nullptr);
    EXPECT_TRUE(rows[Kind::LocalStore]->children.empty());
    fs::remove_all(folder / "Local Storage");
    EXPECT_EQ(PrivacyFolderInfo::getChromeInfoList(nullptr).count(Kind::LocalStore), 0u);
}

TEST_F(ChromeStoreReaderTest, MissingEmptyAndLockedStores) {
    // A store missing is left out, and the kind rows after it move up.
    fs::remove(folder / "History");
    PrivacyService::KindRows rows = PrivacyFolderInfo::getChromeInfoList(recorder.progress());
    EXPECT_EQ(browserstores::kindsInOrder(rows),
              (std::vector<Kind>{Kind::Cookie, Kind::Login, Kind::Auto, Kind::LocalStore}));
    // With the four History kinds gone, cookies come first, so their index is 0.
    EXPECT_EQ(rows[Kind::Cookie]->findex, 0);
    EXPECT_FALSE(fs::exists(folder / "History")) << "reading never creates a store";

    // An empty store says it could not be read: it is not a store that holds nothing.
    { Db empty(folder / "History", true); }
    rows = PrivacyFolderInfo::getChromeInfoList(nullptr);
    for (Kind kind : {Kind::Visit, Kind::Download, Kind::DownloadFile, Kind::KeyWord})
        EXPECT_TRUE(browserstores::saysUnreadable(rows[kind])) << PrivacyService::rawValue(kind);

    // A store another process holds locked is waited for briefly, then said unreadable, unharmed.
    Db holder(folder / "Cookies");
    // The delete stays uncommitted, so the store is caught in the middle of a write.
    holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM cookies WHERE rowid = 1;");
    rows = PrivacyFolderInfo::getChromeInfoList(nullptr);
    EXPECT_TRUE(browserstores::saysUnreadable(rows[Kind::Cookie]));
    // One locked store must not cost the others their rows.
    EXPECT_FALSE(rows[Kind::Login]->children.empty());
    holder.exec("ROLLBACK");
    // Counted through the holder itself, since exclusive locking mode can keep the file locked
    // even after the rollback. The full count shows the deleted row is back.
    EXPECT_EQ(holder.count("cookies"), chrome["cookies"].get<std::int64_t>());
}

// Chrome holds its stores for as long as it runs: a scan waits for each once, not once a query.
TEST_F(ChromeStoreReaderTest, AStoreChromeHoldsIsWaitedForOnceAScan) {
    Db holder(folder / "History");
    holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM visits WHERE rowid = 1;");
    std::map<std::string, int> waits;
    // The hook counts waits per path and captures the local map by reference.
    SQLiteUtil::setLockWait([&](const std::string& path) { ++waits[path]; });
    for (int scan = 1; scan <= 2; ++scan) {
        PrivacyService::KindRows rows = PrivacyFolderInfo::getChromeInfoList(nullptr);
        for (Kind kind : {Kind::Visit, Kind::Download, Kind::DownloadFile, Kind::KeyWord})
            EXPECT_TRUE(browserstores::saysUnreadable(rows[kind])) << PrivacyService::rawValue(kind);
        EXPECT_FALSE(rows[Kind::Cookie]->children.empty());
        // The map is not cleared between scans, so the count equals the scan number: 1, then 2. A
        // wait for each query would give more, and comparing the whole map also shows that no
        // other store was waited for.
        EXPECT_EQ(waits, (std::map<std::string, int>{{(folder / "History").string(), scan}})) << scan;
    }
    // The hook outlives this test unless replaced, and it refers to a local map, so it is reset
    // before that map goes out of scope.
    SQLiteUtil::setLockWait({});
    holder.exec("ROLLBACK");
}

TEST_F(ChromeStoreReaderTest, NamesWrittenInTheBrowsersCaseAreFound) {
    // The store table spells "cookies" and "login Data"; Chrome writes "Cookies" and "Login Data".
    EXPECT_TRUE(fs::exists(folder / "Cookies"));
    // Holds only on a case-sensitive file system, where the two spellings are different files.
    EXPECT_FALSE(fs::exists(folder / "cookies"));
    EXPECT_EQ(PrivacyService::chromeCookiePath(), (folder / "Cookies").string());
    EXPECT_EQ(PrivacyService::chromeLoginPath(), (folder / "Login Data").string());
    fs::remove(folder / "Cookies");
    // With no file to match, the path falls back to the table's own lower-case spelling.
    EXPECT_EQ(PrivacyService::chromeCookiePath(), (folder / "cookies").string())
        << "unchanged when nothing matches";
}

} // namespace
