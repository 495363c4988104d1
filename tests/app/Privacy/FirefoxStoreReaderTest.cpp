/*
 * Reads a prepared Firefox profile and compares the rows with the stores they came from, either by
 * querying the same tables or through the numbers recorded when the stores were made. The reader
 * returns one row per kind with the records as its children, and reports the paths it visits to a
 * recorder. Later tests drop a column, break or remove files, lock a store or move the profiles
 * away, and then read again to see which kinds vanish, which stay empty and which say that they
 * could not be read.
 */
#include "app/Privacy/FirefoxStoreReader.hpp"

#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/ScanRecorder.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;
using browserstores::Db;

namespace {

// Members are set up in the order they are declared: the stores are written into the root before
// anything takes numbers from them. No scan happens here, so a test can alter the stores before it
// reads them.
class FirefoxStoreReaderTest : public ::testing::Test {
protected:
    TempRoot root;
    nlohmann::json made = browserstores::make(root);
    nlohmann::json firefox = made["firefox"];
    fs::path profile = root / browserstores::firefoxProfile();
    ScanRecorder recorder;
};

TEST_F(FirefoxStoreReaderTest, TheReleaseProfileIsReadWithTheRowsStillInItsWAL) {
    // The path ends in a slash, which is why the storage folder is reported with two slashes
    // further down.
    EXPECT_EQ(PrivacyFolderInfo::getFireFoxPath(), profile.string() + "/");
    PrivacyService::KindRows rows = PrivacyFolderInfo::getFireFoxInfoList(recorder.progress());
    EXPECT_EQ(browserstores::kindsInOrder(rows),
              (std::vector<Kind>{Kind::Visit, Kind::Download, Kind::DownloadFile, Kind::KeyWord, Kind::Cookie,
                                 Kind::Auto, Kind::Login, Kind::LocalStore}));
    EXPECT_EQ(rows[Kind::Visit]->children.size(), firefox["visits"].get<std::size_t>());
    EXPECT_EQ(rows[Kind::Download]->children.size(), firefox["downloads"].size());
    EXPECT_EQ(rows[Kind::KeyWord]->children.size(), firefox["keywords"].get<std::size_t>());
    EXPECT_EQ(rows[Kind::Cookie]->children.size(), firefox["cookies"].get<std::size_t>());
    EXPECT_EQ(rows[Kind::Auto]->children.size(), firefox["forms"].get<std::size_t>());
    EXPECT_EQ(rows[Kind::Login]->children.size(), firefox["logins"].get<std::size_t>());
    EXPECT_EQ(rows[Kind::Login]->size, 3 * PrivacyService::singleSize);
    // A kind's size has to be the sum of its records, since the totals shown and counted are built
    // from it.
    for (const auto& [kind, row] : rows)
        EXPECT_EQ(row->size, browserstores::sumOfSizes(row->children)) << row->name;

    const std::string places = profile.string() + "/places.sqlite";
    // The order of the paths is part of the check. Four kinds come from places.sqlite but it is
    // reported three times; the other stores are reported once each.
    EXPECT_EQ(
        recorder.paths(),
        (std::vector<std::string>{places, places, places, profile.string() + "/cookies.sqlite",
                                  profile.string() + "/formhistory.sqlite", profile.string() + "/logins.json",
                                  profile.string() + "//storage/default"}));
}

TEST_F(FirefoxStoreReaderTest, KeysNamesAndDates) {
    PrivacyService::KindRows rows = PrivacyFolderInfo::getFireFoxInfoList(nullptr);
    Db places(profile / "places.sqlite");
    // A visit's key is the id in moz_historyvisits, not that of the page, so two visits to one
    // page stay two records with the same name.
    for (const auto& visit : rows[Kind::Visit]->children) {
        EXPECT_EQ(visit->name,
                  places.scalar("select url from moz_places join moz_historyvisits on place_id = "
                                "moz_places.id where moz_historyvisits.id = " +
                                visit->dbNumber));
        EXPECT_DOUBLE_EQ(visit->date.timeIntervalSince1970,
                         std::stod(places.scalar("select visit_date from moz_historyvisits where id = " +
                                                 visit->dbNumber)) /
                             1e6);
    }
    for (const auto& keyword : rows[Kind::KeyWord]->children)
        EXPECT_EQ(keyword->name,
                  places.scalar("select keyword from moz_keywords where id = " + keyword->dbNumber));
    // Firefox counts microseconds since 1970 in its stores.
    Db forms(profile / "formhistory.sqlite");
    // The key is the entry's id written twice, such as 5,5, and the cleaner's tests cut it at the
    // comma in the same way.
    for (const auto& form : rows[Kind::Auto]->children) {
        auto comma = form->dbNumber.find(',');
        ASSERT_NE(comma, std::string::npos);
        EXPECT_EQ(form->dbNumber.substr(0, comma), form->dbNumber.substr(comma + 1));
        EXPECT_DOUBLE_EQ(form->date.timeIntervalSince1970,
                         std::stod(forms.scalar("select firstUsed from moz_formhistory where id = " +
                                                form->dbNumber.substr(0, comma))) /
                             1e6);
    }
    // A keyword has no time of its own in this check: its date is the last visit to the place it
    // belongs to.
    for (const auto& keyword : rows[Kind::KeyWord]->children)
        EXPECT_DOUBLE_EQ(
            keyword->date.timeIntervalSince1970,
            std::stod(places.scalar("select last_visit_date from moz_places join moz_keywords on "
                                    "place_id = moz_places.id where moz_keywords.id = " +
                                    keyword->dbNumber)) /
                1e6);
    const auto& logins = rows[Kind::Login]->children;
    EXPECT_EQ(browserstores::keys(logins), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(logins[0]->name, "https://accounts.firefox.com");
    // Logins keep their times in milliseconds, unlike the microseconds of the SQLite stores, so
    // the divisor is a thousand here and a million there.
    EXPECT_DOUBLE_EQ(logins[0]->date.timeIntervalSince1970, 1690000000.0);

    std::vector<std::string> files;
    for (const auto& f : firefox["download_files"])
        files.push_back(fs::path(f["path"].get<std::string>()).filename().string());
    EXPECT_EQ(browserstores::names(rows[Kind::DownloadFile]->children), files);
    // One row per download: its file's address, not the metadata beside it.
    EXPECT_EQ(rows[Kind::Download]->children.size(), firefox["downloads"].size());
    for (const auto& download : rows[Kind::Download]->children)
        EXPECT_TRUE(download->name.starts_with("file://")) << download->name;
    // The row for a downloaded file takes its size from the file and its key from the annotation
    // that holds the address, the same kind of key a download has.
    const auto& first = rows[Kind::DownloadFile]->children.front();
    EXPECT_EQ(first->size, firefox["download_files"][0]["size"].get<std::int64_t>());
    EXPECT_EQ(places.scalar("select anno_attribute_id from moz_annos where id = " + first->dbNumber), "1");

    // Storage entries are sized without their hidden files.
    const auto& storage = rows[Kind::LocalStore]->children;
    ASSERT_EQ(storage.size(), firefox["local_storage"].size());
    // An entry is a folder on disk, so its address is a directory's, yet it is listed as a plain
    // record with isFolder off.
    for (const auto& entry : storage) {
        EXPECT_EQ(entry->size, firefox["local_storage"][entry->name].get<std::int64_t>()) << entry->name;
        EXPECT_TRUE(entry->url.hasDirectoryPath());
        EXPECT_FALSE(entry->isFolder);
    }
    // The cleaner's storage test ticks position 1 and expects this entry there, so a change in the
    // order has to be carried over to it.
    EXPECT_EQ(storage[1]->name, "https+++www.youtube.com");
    EXPECT_EQ(storage[1]->size, 128);
}

TEST_F(FirefoxStoreReaderTest, CookiesAreNamedByTheirHostWhereNoBaseDomainIsKept) {
    PrivacyService::KindRows rows = PrivacyFolderInfo::getFireFoxInfoList(nullptr);
    EXPECT_EQ(
        rows[Kind::Cookie]->children.front()->name,
        Db(profile / "cookies.sqlite").scalar("select baseDomain from moz_cookies order by rowid limit 1"));
    {
        // The block closes this connection before the stores are read again, so the reader meets
        // the changed table and no open handle on it.
        Db cookies(profile / "cookies.sqlite");
        cookies.exec("ALTER TABLE moz_cookies DROP COLUMN baseDomain");
    }
    rows = PrivacyFolderInfo::getFireFoxInfoList(nullptr);
    const auto& first = rows[Kind::Cookie]->children.front();
    // Falling back to the default name would be the easy mistake once the column is gone, so it is
    // ruled out before the host is compared.
    EXPECT_NE(first->name, PrivacyService::defaultName);
    EXPECT_EQ(
        first->name,
        Db(profile / "cookies.sqlite").scalar("select host from moz_cookies where id = " + first->dbNumber));
}

TEST_F(FirefoxStoreReaderTest, LoginFilesThatCannotBeReadAndMissingStores) {
    struct Case {
        const char* text;
        std::size_t logins; // -1: a Login kind row that says the file could not be read
    };
    // In the second text the ids 7 and 10 make records, while the text "8", the bare 3 and the
    // fraction 9.5 are skipped, which leaves 2. An empty list is still a readable file with 0
    // logins. The last three texts have no list of logins and count as unreadable.
    const Case cases[] = {
        {R"({"logins":[]})", 0},
        {R"({"logins":[{"id":7,"timeCreated":5000},{"id":"8"},3,{"id":9.5},{"id":10}]})", 2},
        {"not json", std::size_t(-1)},
        {R"([1,2])", std::size_t(-1)},
        {R"({"nextId":1})", std::size_t(-1)},
    };
    for (const Case& c : cases) {
        root.writeFile(browserstores::firefoxProfile() + "/logins.json", std::string(c.text));
        PrivacyService::KindRows rows = PrivacyFolderInfo::getFireFoxInfoList(nullptr);
        // The marker is -1 turned into the largest size_t, a number of logins that no file here
        // reaches.
        if (c.logins == std::size_t(-1)) {
            EXPECT_TRUE(browserstores::saysUnreadable(rows[Kind::Login])) << c.text;
            continue;
        }
        ASSERT_EQ(rows.count(Kind::Login), 1u) << c.text;
        EXPECT_EQ(rows[Kind::Login]->children.size(), c.logins) << c.text;
    }
    root.writeFile(browserstores::firefoxProfile() + "/logins.json",
                   std::string(R"({"logins":[{"id":7,"timeCreated":5000},{"id":"8"},{"id":10}]})"));
    auto logins = PrivacyFolderInfo::getFireFoxInfoList(nullptr)[Kind::Login]->children;
    ASSERT_EQ(logins.size(), 2u);
    // The entry between them was skipped but still takes up a place, so id 10 keeps position 2 and
    // not 1.
    EXPECT_EQ(logins[1]->findex, 2) << "positions in the file, gaps kept";
    EXPECT_DOUBLE_EQ(logins[0]->date.timeIntervalSince1970, 5.0);
    // NaN is unequal to itself, so a comparison could not find it and isnan is needed.
    EXPECT_TRUE(std::isnan(logins[1]->date.timeIntervalSince1970)) << "no time kept, no date shown";
    EXPECT_EQ(logins[1]->name, "");

    fs::remove(profile / "logins.json");
    fs::remove(profile / "cookies.sqlite");
    // The WAL goes with its database, as a WAL left alone would belong to no store.
    fs::remove(profile / "cookies.sqlite-wal");
    fs::remove_all(profile / "storage");
    PrivacyService::KindRows rows = PrivacyFolderInfo::getFireFoxInfoList(recorder.progress());
    EXPECT_EQ(
        browserstores::kindsInOrder(rows),
        (std::vector<Kind>{Kind::Visit, Kind::Download, Kind::DownloadFile, Kind::KeyWord, Kind::Auto}));
    // The kinds are numbered without gaps: with cookies gone, forms move up to position 4, the
    // fifth in the list.
    EXPECT_EQ(rows[Kind::Auto]->findex, 4);
    // SQLite creates a missing file when it is opened in its default mode. Looking for cookies
    // must not leave a new, empty store in the profile.
    EXPECT_FALSE(fs::exists(profile / "cookies.sqlite"));
    // Three reports for places.sqlite and one for formhistory.sqlite; the missing stores are not
    // reported.
    EXPECT_EQ(recorder.paths().size(), 4u);
}

TEST_F(FirefoxStoreReaderTest, EmptyAndLockedStores) {
    const std::size_t cookies = firefox["cookies"].get<std::size_t>();
    {
        // Firefox holds its stores locked while it runs; the reader waits briefly and reads nothing.
        Db holder(profile / "places.sqlite");
        // The delete is never committed. It gives the lock a real change behind it, and the count
        // after the rollback shows that the visit is still there.
        holder.exec(
            "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM moz_historyvisits WHERE rowid = 1;");
        PrivacyService::KindRows rows = PrivacyFolderInfo::getFireFoxInfoList(nullptr);
        for (Kind kind : {Kind::Visit, Kind::Download, Kind::DownloadFile, Kind::KeyWord})
            EXPECT_TRUE(browserstores::saysUnreadable(rows[kind])) << PrivacyService::rawValue(kind);
        // The lock is on one store, so the kinds that come from other files are read as usual.
        EXPECT_EQ(rows[Kind::Cookie]->children.size(), cookies);
        holder.exec("ROLLBACK");
        EXPECT_EQ(holder.integrity(), "ok");
        EXPECT_EQ(holder.count("moz_historyvisits"),
                  firefox["visits"].get<std::int64_t>() + firefox["download_visits"].get<std::int64_t>());
    }
    fs::remove(profile / "cookies.sqlite");
    fs::remove(profile / "cookies.sqlite-wal");
    { Db empty(profile / "cookies.sqlite", true); }
    // The block above has ended, which closes the holder and frees places.sqlite, so the visits
    // can be read again. A cookie store without its table is unreadable, which is not the same as
    // having no cookies.
    PrivacyService::KindRows rows = PrivacyFolderInfo::getFireFoxInfoList(nullptr);
    EXPECT_TRUE(browserstores::saysUnreadable(rows[Kind::Cookie]));
    EXPECT_EQ(rows[Kind::Visit]->children.size(), firefox["visits"].get<std::size_t>());
}

TEST_F(FirefoxStoreReaderTest, WithoutAProfileNothingIsOpened) {
    fs::rename(root / browserstores::firefoxProfiles(), root / (browserstores::firefoxProfiles() + "-moved"));
    // Stores lying in the working folder are not taken for a profile's.
    const fs::path here = fs::current_path();
    // The working folder is now the moved profile itself, so a store name joined to an empty path
    // without a slash would find a real store here.
    fs::current_path(root / (browserstores::firefoxProfiles() + "-moved/w2k9d7r3.default-release"));
    PrivacyService::KindRows rows = PrivacyFolderInfo::getFireFoxInfoList(recorder.progress());
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before the temporary root goes.
    fs::current_path(here);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(recorder.paths().empty());
    // Without a profile the store paths are empty, so callers have to test for that before they
    // join a name to them.
    EXPECT_EQ(PrivacyService::firefoxHistoryPath(), "");
    EXPECT_EQ(PrivacyService::firefoxLocalStorePath(), "");
}

} // namespace
