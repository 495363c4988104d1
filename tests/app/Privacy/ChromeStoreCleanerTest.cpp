/*
 * Cleans a generated Chrome profile through PrivacyService::cleanChrome and then looks into the
 * stores over connections of its own. A test scans category 0, ticks whole kind rows or single
 * records, cleans, and compares three things: the returned bytes and records, the rows in memory,
 * and what is left on disk. Records are found again by the dbNumber they got at the scan, so a
 * test that changes a store and wants the new rows scans again. Several tests make a store
 * unreadable, locked or missing after the scan, to pin what is then counted, kept or reported as
 * failed.
 */
#include "app/Privacy/ChromeStoreCleaner.hpp"

#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/Privacy/CleanerSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>
#include <leveldb/db.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;
using browserstores::Db;

namespace {

// The keys of a LevelDB database, read as Chrome would at its next start.
std::vector<std::string> levelKeys(const fs::path& folder) {
    // Opening takes the database's lock, so the connection must be gone again before the cleaner
    // or another call can open it. With the default options a missing database is an error and is
    // not created. The keys come back in byte order, which lets a test compare them with a list
    // directly.
    leveldb::DB* db = nullptr;
    leveldb::Options options;
    EXPECT_TRUE(leveldb::DB::Open(options, folder.string(), &db).ok()) << folder;
    std::vector<std::string> keys;
    // A failed EXPECT does not leave the function, so the null pointer has to be caught here.
    if (!db) return keys;
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
    for (it->SeekToFirst(); it->Valid(); it->Next())
        keys.push_back(it->key().ToString());
    // LevelDB wants its iterators destroyed before the database they read.
    it.reset();
    delete db;
    return keys;
}

// The members are built in the order they are declared, and that order matters: the root, the
// stores in it, and only then the scan that reads them. The category is a reference that a later
// scan fills again, so tests fetch their rows anew with row() after each scan.
class ChromeStoreCleanerTest : public ::testing::Test {
protected:
    // Gives the bytes and then the number of records the clean reports as erased.
    std::pair<std::int64_t, std::int64_t> clean() {
        return cleaning::run([] { return PrivacyService::cleanChrome(0); });
    }
    std::shared_ptr<FolderInfo> row(Kind kind) { return cleaning::kindRow(category, kind); }

    TempRoot root;
    nlohmann::json made = browserstores::make(root);
    fs::path folder = root / browserstores::chromeFolder();
    Category& category = cleaning::scanned(0);
};

TEST_F(ChromeStoreCleanerTest, NothingHappensWhileTheCategoryIsUnticked) {
    auto visits = row(Kind::Visit);
    // Set on the kind row alone, without cleaning::tick, so the category above it stays unticked
    // and the clean must pass the row by.
    visits->checked = 1;
    const std::int64_t size = category.size;
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_FALSE(visits->children.empty());
    EXPECT_EQ(category.size, size);
    EXPECT_EQ(Db(folder / "History").count("visits"), made["chrome"]["visits"].get<std::int64_t>());
}

TEST_F(ChromeStoreCleanerTest, AFullyTickedKindEmptiesItsTableAndItsRow) {
    auto visits = row(Kind::Visit);
    auto cookies = row(Kind::Cookie);
    cleaning::tick(category, visits);
    cleaning::tick(category, cookies);
    const std::int64_t before = category.size;
    // Sizes and record counts are taken now, because the clean empties both rows and sets their
    // sizes to 0.
    const std::int64_t bytes = visits->size + cookies->size;
    const auto records = static_cast<std::int64_t>(visits->children.size() + cookies->children.size());
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{bytes, records}));
    for (const auto& r : {visits, cookies}) {
        EXPECT_TRUE(r->children.empty());
        EXPECT_EQ(r->size, 0);
        EXPECT_EQ(r->checked, 0);
    }
    EXPECT_EQ(category.files.size(), 8u) << "the kind rows stay";
    EXPECT_EQ(category.size, before - bytes);

    Db history(folder / "History");
    EXPECT_EQ(history.integrity(), "ok");
    EXPECT_EQ(history.count("visits"), 0);
    // With all visits gone, the addresses left are those of the searches, one for each. The search
    // terms refer to them, so they must outlast the visits.
    EXPECT_EQ(history.count("urls"), made["chrome"]["searches"].get<std::int64_t>())
        << "no page without a visit, a search or a bookmark stays";
    EXPECT_EQ(history.count("keyword_search_terms"), made["chrome"]["searches"].get<std::int64_t>());
    // Downloads live in the same History file but were not ticked, so all five stay.
    EXPECT_EQ(history.count("downloads"), 5);
    Db cookieStore(folder / "Cookies");
    EXPECT_EQ(cookieStore.integrity(), "ok");
    EXPECT_EQ(cookieStore.count("cookies"), 0);
}

TEST_F(ChromeStoreCleanerTest, TickedRecordsLeaveTheirStoresAndTheTableAndNothingElseDoes) {
    auto visits = row(Kind::Visit);
    auto searches = row(Kind::KeyWord);
    auto cookies = row(Kind::Cookie);
    // The keys are copied before the clean, since removing records shifts the places of those
    // behind them.
    const std::vector<std::string> goneVisits = {visits->children[0]->dbNumber,
                                                 visits->children[2]->dbNumber};
    const std::string goneSearch = searches->children[1]->dbNumber;
    const std::string goneCookie = cookies->children[3]->dbNumber;
    const std::size_t visitCount = visits->children.size();
    const std::int64_t visitSize = visits->size;
    cleaning::tick(category, visits, {0, 2});
    cleaning::tick(category, searches, {1});
    cleaning::tick(category, cookies, {3});
    const std::int64_t before = category.size;

    // Two visits, one search and one cookie make 4 records, each counted as 512 bytes: 2048 in
    // all.
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{4 * 512, 4}));
    ASSERT_EQ(visits->children.size(), visitCount - 2);
    // The records left are numbered again without gaps: with 0 and 2 gone, the old 1 becomes 0 and
    // the old 3 becomes 1.
    for (std::size_t i = 0; i < visits->children.size(); ++i)
        EXPECT_EQ(visits->children[i]->findex, static_cast<std::int64_t>(i));
    EXPECT_EQ(visits->size, visitSize) << "a pruned kind row keeps its size and tick";
    // -1 marks a row ticked in part. Only the category's size goes down by the bytes erased; the
    // kind row keeps its own.
    EXPECT_EQ(visits->checked, -1);
    EXPECT_EQ(category.size, before - 4 * 512);

    Db history(folder / "History");
    EXPECT_EQ(history.integrity(), "ok");
    EXPECT_EQ(history.count("visits"), static_cast<std::int64_t>(visitCount - 2));
    for (const auto& id : goneVisits)
        EXPECT_EQ(history.scalar("select count(*) from visits where id = " + id), "0");
    EXPECT_EQ(history.scalar("select count(*) from keyword_search_terms where url_id = " + goneSearch), "0");
    EXPECT_EQ(history.count("keyword_search_terms"), made["chrome"]["searches"].get<std::int64_t>() - 1);
    // Every address left still has a visit, so a page went together with its last one.
    EXPECT_EQ(history.scalar("select count(*) from urls where id not in (select url from visits)"), "0");
    Db cookieStore(folder / "Cookies");
    EXPECT_EQ(cookieStore.scalar("select count(*) from cookies where creation_utc = " + goneCookie), "0");
    EXPECT_EQ(cookieStore.count("cookies"), made["chrome"]["cookies"].get<std::int64_t>() - 1);
}

TEST_F(ChromeStoreCleanerTest, LoginsAndFormEntriesAreErasedOnlyWhenTheirKeyNamesOneRow) {
    {
        // Two logins whose joined keys read the same: neither can be told from the other.
        Db logins(folder / "Login Data");
        logins.exec(
            "INSERT INTO logins (origin_url, username_element, username_value, password_element, "
            "signon_realm,"
            " date_created, blacklisted_by_user, scheme) VALUES "
            "('https://a', 'u', 'c', 'p', 'b,x', 1, 0, 0), ('https://a,b', 'u', 'c', 'p', 'x', 1, 0, 0)");
        // And two form entries that read the same once cut at their commas.
        Db forms(folder / "Web Data");
        // A form entry's key is name and value: "q" + "x,y" and "q,x" + "y" both read "q,x,y".
        forms.exec("INSERT INTO autofill (name, value) VALUES ('q', 'x,y'), ('q,x', 'y')");
    }
    // The fixture scanned before these rows were added, so a new scan is needed to list them.
    cleaning::scanned(0);
    auto logins = row(Kind::Login);
    auto forms = row(Kind::Auto);
    std::set<std::size_t> loginTicks, formTicks;
    for (std::size_t i = 0; i < logins->children.size(); ++i) {
        const std::string& key = logins->children[i]->dbNumber;
        if (key == "https://a,b,x,c" || key == "https://router.local/,https://router.local/,")
            loginTicks.insert(i);
    }
    for (std::size_t i = 0; i < forms->children.size(); ++i)
        if (forms->children[i]->dbNumber == "city,Berlin, Germany" || forms->children[i]->dbNumber == "q,x,y")
            formTicks.insert(i);
    // Three ticks in each kind: the two look-alikes and the one record whose key is unique.
    ASSERT_EQ(loginTicks.size(), 3u);
    ASSERT_EQ(formTicks.size(), 3u);
    cleaning::tick(category, logins, loginTicks);
    cleaning::tick(category, forms, formTicks);
    const std::size_t loginRows = logins->children.size();
    const std::size_t formRows = forms->children.size();

    // The router's login (empty user name) and "Berlin, Germany" go; the look-alikes stay, are
    // counted as failed and stay in the table for the user to see.
    std::int64_t failed = 0;
    EXPECT_EQ(cleaning::run([&] { return PrivacyService::cleanChrome(0, &failed); }),
              (std::pair<std::int64_t, std::int64_t>{2 * 512, 2}));
    // Two logins and two form entries could not be told apart, which makes four failures beside
    // the two records erased.
    EXPECT_EQ(failed, 4);
    EXPECT_EQ(logins->children.size(), loginRows - 1);
    EXPECT_EQ(forms->children.size(), formRows - 1);
    for (const auto& login : logins->children)
        EXPECT_NE(login->dbNumber, "https://router.local/,https://router.local/,");
    Db loginStore(folder / "Login Data");
    EXPECT_EQ(loginStore.integrity(), "ok");
    EXPECT_EQ(loginStore.scalar("select count(*) from logins where signon_realm = 'https://router.local/'"),
              "0");
    EXPECT_EQ(
        loginStore.scalar("select count(*) from logins where origin_url in ('https://a', 'https://a,b')"),
        "2");
    EXPECT_EQ(loginStore.count("logins"), 5);
    Db forms2(folder / "Web Data");
    // "Berlin" under the same name stays, which shows that the value was not cut at its comma when
    // the row was looked up.
    EXPECT_EQ(forms2.column("select value from autofill where name = 'city' order by value"),
              std::vector<std::string>{"Berlin"});
    EXPECT_EQ(forms2.scalar("select count(*) from autofill where value in ('x,y', 'y')"), "2");
}

TEST_F(ChromeStoreCleanerTest, AFormEntryWhoseLookUpCannotRunStaysAndSaysSo) {
    // A store of another version, without the column the look-up names.
    Db(folder / "Web Data").exec("ALTER TABLE autofill RENAME COLUMN value TO field_value");
    auto forms = row(Kind::Auto);
    const std::size_t count = forms->children.size();
    cleaning::tick(category, forms, {0});
    std::int64_t failed = 0;
    // Only the number of records is compared: a look-up that fails must not count as an erased
    // record, nor as one already gone.
    EXPECT_EQ(cleaning::run([&] { return PrivacyService::cleanChrome(0, &failed); }).second, 0);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(forms->children.size(), count) << "the record stays in the table";
    EXPECT_EQ(Db(folder / "Web Data").count("autofill"), static_cast<std::int64_t>(count));
}

TEST_F(ChromeStoreCleanerTest, DownloadedFilesAndLocalStorageLeaveTheDiskAndNothingBesideThem) {
    auto files = row(Kind::DownloadFile);
    auto local = row(Kind::LocalStore);
    ASSERT_EQ(files->children.size(), 3u);
    const fs::path first = files->children[0]->url.path();
    const fs::path second = files->children[1]->url.path();
    fs::remove(second); // already gone: leaves the table, counts nothing
    std::set<std::size_t> localTicks;
    for (std::size_t i = 0; i < local->children.size(); ++i)
        if (local->children[i]->name != "leveldb") localTicks.insert(i);
    cleaning::tick(category, files, {0, 1});
    cleaning::tick(category, local, localTicks);
    const fs::path storage = folder / "Local Storage";
    // The first download and the two storage files make up the bytes. The second download was
    // removed by hand above and adds nothing.
    const std::int64_t expected =
        files->children[0]->size +
        made["chrome"]["local_storage"]["https_www.youtube.com_0.localstorage"].get<int>() +
        made["chrome"]["local_storage"]["https_github.com_0.localstorage"].get<int>();

    // Three records: the journal file goes along with its storage file but is no record of its
    // own.
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{expected, 3}))
        << "one download, both storage files";
    EXPECT_FALSE(fs::exists(first));
    // Of three downloads, one was erased and one had already gone, and both leave the table.
    EXPECT_EQ(files->children.size(), 1u);
    EXPECT_TRUE(fs::exists(files->children[0]->url.path())) << "the unticked download stays";
    EXPECT_FALSE(fs::exists(storage / "https_www.youtube.com_0.localstorage"));
    EXPECT_FALSE(fs::exists(storage / "https_www.youtube.com_0.localstorage-journal"));
    EXPECT_FALSE(fs::exists(storage / "https_github.com_0.localstorage")) << "no journal to remove";
    EXPECT_TRUE(fs::exists(storage / "leveldb/CURRENT"));
    EXPECT_TRUE(fs::exists(storage / ".DS_Store"));
    EXPECT_EQ(local->children.size(), 1u);
}

TEST_F(ChromeStoreCleanerTest, ARecordNamingAFolderOrAPlaceOutsideItsFolderRemovesNothing) {
    auto files = row(Kind::DownloadFile);
    auto local = row(Kind::LocalStore);
    root.writeFile(browserstores::userFolder() + "/Documents/keep/notes.txt", "mine");
    const fs::path documents = root / (browserstores::userFolder() + "/Documents/keep");
    // The records are redirected after the scan: the download to a folder, one storage record to a
    // file outside "Local Storage", the other to that folder itself. The clean must judge what a
    // record names before it removes anything, or a whole folder could go.
    files->children[0]->url = URL::fileURLWithPath(documents.string(), true);
    local->children[0]->url = URL::fileURLWithPath((documents / "notes.txt").string(), false);
    local->children[1]->url = URL::fileURLWithPath((folder / "Local Storage").string(), true);
    cleaning::tick(category, files, {0});
    cleaning::tick(category, local, {0, 1});
    EXPECT_EQ(clean().second, 0);
    EXPECT_TRUE(fs::exists(documents / "notes.txt"));
    EXPECT_TRUE(fs::exists(folder / "Local Storage/leveldb"));
}

TEST_F(ChromeStoreCleanerTest, StoresThatAreMissingOrLockedCountNothingAndOnlyTheMissingRowsLeave) {
    // Removed after the scan, so the table still lists form entries for a store that no longer
    // exists.
    fs::remove(folder / "Web Data");
    auto forms = row(Kind::Auto);
    auto cookies = row(Kind::Cookie);
    auto visits = row(Kind::Visit);
    cleaning::tick(category, forms);
    cleaning::tick(category, cookies);
    cleaning::tick(category, visits, {0, 1});
    Db holder(folder / "Cookies");
    // BEGIN EXCLUSIVE takes the lock at once, and the exclusive locking mode keeps it. The update
    // changes no value but makes this a writing transaction, so the cleaner can neither read nor
    // write the store.
    holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE meta SET value = value;");
    Db historyHolder(folder / "History");
    historyHolder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE meta SET value = value;");
    const std::size_t visitCount = visits->children.size();
    const std::int64_t sizeBefore = category.size;

    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    // SQLite can create a missing file when it opens it, which would leave an empty store in
    // Chrome's folder.
    EXPECT_FALSE(fs::exists(folder / "Web Data")) << "no store is created";
    EXPECT_TRUE(forms->children.empty()) << "the records went with their store";
    // What is still in a locked store stays in the list, and the totals count none of it.
    EXPECT_EQ(cookies->children.size(), made["chrome"]["cookies"].get<std::size_t>());
    // The kind row stays fully ticked, so the same records are still chosen for another clean.
    EXPECT_EQ(cookies->checked, 1);
    EXPECT_EQ(visits->children.size(), visitCount);
    // The size is unchanged although the form entries left the list, as nothing was counted as
    // erased.
    EXPECT_EQ(category.size, sizeBefore);
    holder.exec("ROLLBACK");
    historyHolder.exec("ROLLBACK");
    // Counted over the holding connections: in exclusive locking mode they keep their file locks
    // after the rollback, so a new connection could be refused.
    EXPECT_EQ(holder.count("cookies"), made["chrome"]["cookies"].get<std::int64_t>());
    EXPECT_EQ(historyHolder.count("visits"), static_cast<std::int64_t>(visitCount));
}

TEST_F(ChromeStoreCleanerTest, WhatIsStillThereAfterTheCleanIsCountedAsFailed) {
    fs::remove(folder / "Web Data");
    cleaning::tick(category, row(Kind::Auto));
    auto cookies = row(Kind::Cookie);
    // Taken before the clean as the expected number of failures, whatever happens to the row.
    const auto cookieCount = static_cast<std::int64_t>(cookies->children.size());
    cleaning::tick(category, cookies);
    cleaning::tick(category, row(Kind::Visit), {0, 1});
    auto files = row(Kind::DownloadFile);
    fs::remove(files->children[0]->url.path());
    cleaning::tick(category, files, {0});
    Db holder(folder / "Cookies");
    holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE meta SET value = value;");
    Db historyHolder(folder / "History");
    historyHolder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE meta SET value = value;");

    std::int64_t failed = 0;
    // Both stores stay locked for the whole clean, and the rollbacks come only after it has
    // returned.
    const auto totals = cleaning::run([&] { return PrivacyService::cleanChrome(0, &failed); });
    holder.exec("ROLLBACK");
    historyHolder.exec("ROLLBACK");
    EXPECT_EQ(totals, (std::pair<std::int64_t, std::int64_t>{0, 0}));
    // The missing form store and the download already gone are nothing left behind.
    EXPECT_EQ(failed, cookieCount + 2);
}

TEST_F(ChromeStoreCleanerTest, AKindRowOfNoKnownKindErasesNothing) {
    auto visits = row(Kind::Visit);
    // The new name matches no kind, so the clean cannot tell which table the records belong to.
    // One row is ticked in part and the other as a whole, as the two are handled differently.
    visits->name = "Visit history";
    cleaning::tick(category, visits, {0});
    auto cookies = row(Kind::Cookie);
    cookies->name = "cookies";
    cleaning::tick(category, cookies);
    // A known figure, so that any amount wrongly taken off would show.
    category.size = 100;
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    // The fully ticked row is emptied in memory all the same, while the Cookies store below keeps
    // all its rows.
    EXPECT_TRUE(cookies->children.empty());
    EXPECT_EQ(Db(folder / "History").count("visits"), made["chrome"]["visits"].get<std::int64_t>());
    EXPECT_EQ(Db(folder / "Cookies").count("cookies"), made["chrome"]["cookies"].get<std::int64_t>());
    EXPECT_EQ(category.size, 100);
}

TEST_F(ChromeStoreCleanerTest, EveryKindErasedLeavesNoRowHangingOnAnErasedOne) {
    const std::vector<fs::path> stores = {folder / "History", folder / "Cookies", folder / "Login Data",
                                          folder / "Web Data"};
    const Kind kinds[] = {Kind::Visit, Kind::Download, Kind::KeyWord, Kind::Cookie, Kind::Login, Kind::Auto};
    // The partial round runs first, as the whole one leaves no records to pick from.
    for (bool whole : {false, true}) {
        for (Kind kind : kinds) {
            // Erasing one kind can change what another shows, so each step starts from a new scan.
            cleaning::scanned(0);
            auto records = row(kind);
            if (!whole) {
                // The first and the last record are ticked below, and with fewer than two they
                // would be the same one.
                ASSERT_GE(records->children.size(), 2u) << PrivacyService::rawValue(kind);
            }
            if (whole)
                cleaning::tick(category, records);
            else
                cleaning::tick(category, records, {0, records->children.size() - 1});
            clean();
            // Every store is checked after each step, not only the one just cleaned, so a failure
            // names the kind that caused it.
            browserstores::expectWhole(stores,
                                       PrivacyService::rawValue(kind) + (whole ? " whole" : " in part"));
        }
    }
    Db logins(folder / "Login Data");
    EXPECT_EQ(logins.count("logins"), 0);
    // Notes and insecure credentials hang on a login, and erasing the logins alone would leave
    // them behind.
    EXPECT_EQ(logins.count("password_notes"), 0) << "no note outlives its login";
    EXPECT_EQ(logins.count("insecure_credentials"), 0);
}

TEST_F(ChromeStoreCleanerTest, ErasedDownloadsLeaveTheProtoDatabaseChromeWouldRestoreThemFrom) {
    const std::vector<std::string> guids = made["chrome"]["download_guids"];
    const fs::path proto = folder / "shared_proto_db";
    // A database key holds the download's guid somewhere inside a longer text, so the keys are
    // searched for each known guid. The result is the set of downloads that still have an entry.
    auto downloadKeys = [&](const std::vector<std::string>& keys) {
        std::set<std::string> out;
        for (const auto& key : keys)
            for (const auto& guid : guids)
                if (key.find(guid) != std::string::npos) out.insert(guid);
        return out;
    };
    // Every download must have its entry at the start, or its absence later would prove nothing.
    ASSERT_EQ(downloadKeys(levelKeys(proto)).size(), guids.size());
    // In part: only the ticked downloads' entries go.
    auto downloads = row(Kind::Download);
    Db history(folder / "History");
    std::set<std::string> erased;
    // The guids are read now, since the History rows that link a record's id to its guid are gone
    // after the clean.
    for (std::size_t i : {0u, 2u})
        erased.insert(
            history.scalar("select guid from downloads where id = " + downloads->children[i]->dbNumber));
    cleaning::tick(category, downloads, {0, 2});
    EXPECT_EQ(clean().second, 2);
    // The five downloads less the two erased leave three, and exactly their entries must remain.
    std::set<std::string> left(guids.begin(), guids.end());
    for (const auto& guid : erased)
        left.erase(guid);
    EXPECT_EQ(downloadKeys(levelKeys(proto)), left);
    // A download's address chain lies in a table of its own and has to go with it.
    EXPECT_EQ(history.scalar(
                  "select count(*) from downloads_url_chains where id not in (select id from downloads)"),
              "0");

    // Whole: every download's entry goes, the other clients' entries and the metadata stay.
    cleaning::scanned(0);
    cleaning::tick(category, row(Kind::Download));
    EXPECT_EQ(clean().second, static_cast<std::int64_t>(left.size()));
    const std::vector<std::string> keys = levelKeys(proto);
    EXPECT_TRUE(downloadKeys(keys).empty());
    // The remaining keys must match the manifest's list in content and order, so neither a lost
    // nor a new key goes unseen.
    EXPECT_EQ(keys, made["chrome"]["proto_db_others"].get<std::vector<std::string>>());
    EXPECT_EQ(levelKeys(proto / "metadata"), std::vector<std::string>{"14"});
    EXPECT_EQ(history.count("downloads_url_chains"), 0);
}

TEST_F(ChromeStoreCleanerTest, DownloadsStayWhileTheProtoDatabaseCannotBeChanged) {
    // Chrome holds the database's lock while it runs.
    leveldb::DB* holder = nullptr;
    // LevelDB lets only one connection open a database, even within one process, so the cleaner's
    // own attempt fails while this one lives.
    ASSERT_TRUE(leveldb::DB::Open(leveldb::Options(), (folder / "shared_proto_db").string(), &holder).ok());
    cleaning::tick(category, row(Kind::Download), {1});
    std::int64_t failed = 0;
    const auto totals = cleaning::run([&] { return PrivacyService::cleanChrome(0, &failed); });
    // Released before the checks, so that the lock is gone whatever they find.
    delete holder;
    EXPECT_EQ(totals.second, 0);
    EXPECT_EQ(failed, 1) << "a download Chrome would bring back is not reported erased";
}

TEST_F(ChromeStoreCleanerTest, ErasedVisitsTakeTheAddressesNoVisitOrBookmarkHolds) {
    root.writeFile(
        browserstores::chromeFolder() + "/Bookmarks",
        R"({"roots":{"bookmark_bar":{"children":[{"type":"url","name":"GitHub",)"
        R"("url":"https://github.com/"}],"type":"folder"},"other":{"children":[],"type":"folder"}},)"
        R"("version":1})");
    Db history(folder / "History");
    // A page with two visits or more: it must outlive the loss of one of them.
    const std::string twice =
        history.scalar("select url from visits group by url having count(*) >= 2 limit 1");
    // A page with exactly one visit, so it goes with it. Address 2 is left out because it is the
    // bookmarked GitHub page, which stays without visits.
    const std::string once =
        history.scalar("select url from visits where url != 2 group by url having count(*) = 1 limit 1");
    ASSERT_FALSE(twice.empty());
    ASSERT_FALSE(once.empty());
    // The latest visit is chosen on purpose: losing an older one would leave last_visit_time right
    // without any update.
    const std::string latest =
        history.scalar("select id from visits where url = " + twice + " order by visit_time desc limit 1");
    const std::string onlyVisit = history.scalar("select id from visits where url = " + once);
    auto visits = row(Kind::Visit);
    std::set<std::size_t> ticks;
    // The table's order is not known here, so the two visits are found by their ids.
    for (std::size_t i = 0; i < visits->children.size(); ++i)
        if (visits->children[i]->dbNumber == latest || visits->children[i]->dbNumber == onlyVisit)
            ticks.insert(i);
    ASSERT_EQ(ticks.size(), 2u);
    cleaning::tick(category, visits, ticks);
    EXPECT_EQ(clean().second, 2);

    // The address goes, and with it the link and segment rows that refer to it.
    EXPECT_EQ(history.scalar("select count(*) from urls where id = " + once), "0");
    EXPECT_EQ(history.scalar("select count(*) from visited_links where link_url_id = " + once), "0");
    EXPECT_EQ(history.scalar("select count(*) from segments where url_id = " + once), "0");
    // The page's count and last time must be worked out again from the visits left: with three
    // visits and the latest erased, the count is 2 and the time is that of the second.
    EXPECT_EQ(
        history.scalar("select visit_count = (select count(*) from visits where url = urls.id) and "
                       "last_visit_time = (select max(visit_time) from visits where url = urls.id) from "
                       "urls where id = " +
                       twice),
        "1");

    cleaning::scanned(0);
    cleaning::tick(category, row(Kind::Visit));
    clean();
    // Address, visit count and last visit time are joined into one text, so a single comparison
    // shows which page is left and that both its figures are 0.
    EXPECT_EQ(history.column("select url || ' ' || visit_count || ' ' || last_visit_time from urls where id "
                             "not in (select url_id from keyword_search_terms)"),
              std::vector<std::string>{"https://github.com/ 0 0"})
        << "only the bookmarked page and the searched ones stay, with no visit to count";
    EXPECT_EQ(history.scalar("select count(*) from urls where visit_count != 0 or last_visit_time != 0"),
              "0");
    EXPECT_EQ(history.count("keyword_search_terms"), made["chrome"]["searches"].get<std::int64_t>())
        << "the searches go only with the search history";
    EXPECT_EQ(history.count("visited_links"), 0);
    // The bookmarked page keeps its segment, as its address stays; the segments of the erased
    // addresses are gone.
    EXPECT_EQ(history.column("select url_id from segments"), std::vector<std::string>{"2"});
    // Usage rows refer to segments in turn, so they have to follow one step further down.
    EXPECT_EQ(history.scalar(
                  "select count(*) from segment_usage where segment_id not in (select id from segments)"),
              "0");
    browserstores::expectWhole({folder / "History"}, "every visit");
}

// Bookmarks that cannot be read tell nothing of which pages they keep: every address stays.
TEST(ChromeStoreCleanerBookmarksTest, BookmarksThatCannotBeReadKeepEveryAddress) {
    const std::string bookmarks =
        R"({"roots":{"bookmark_bar":{"children":[{"type":"url","name":"GitHub",)"
        R"("url":"https://github.com/"}],"type":"folder"},"other":{"children":[],"type":"folder"}},)"
        R"("version":1})";
    struct Case {
        const char* name;
        std::string text;
        bool linked = false;
    };
    // Half of the text is broken JSON, and the second text is none at all. The third is complete
    // but reached through a link, which is treated like a file that cannot be read.
    const Case cases[] = {
        {"cut short", bookmarks.substr(0, bookmarks.size() / 2)},
        {"not JSON", "Bookmarks\n"},
        {"a link", bookmarks, true},
    };
    for (const Case& c : cases) {
        // Each case gets a root of its own, since the clean before it has erased the visits.
        TempRoot root;
        browserstores::make(root);
        const fs::path folder = root / browserstores::chromeFolder();
        if (c.linked) {
            root.writeFile(browserstores::userFolder() + "/Documents/Bookmarks", c.text);
            fs::create_symlink(root / (browserstores::userFolder() + "/Documents/Bookmarks"),
                               folder / "Bookmarks");
        } else {
            root.writeFile(browserstores::chromeFolder() + "/Bookmarks", c.text);
        }
        Db history(folder / "History");
        // Counted before the clean, as all of these addresses must still be there afterwards.
        const std::int64_t addresses = history.count("urls");
        Category& category = cleaning::scanned(0);
        cleaning::tick(category, cleaning::kindRow(category, Kind::Visit));
        cleaning::run([] { return PrivacyService::cleanChrome(0); });
        EXPECT_EQ(history.count("visits"), 0) << c.name;
        // The visits are gone but no address is, because any of them might be bookmarked. Keeping
        // too many can be put right later, while a lost bookmarked page cannot.
        EXPECT_EQ(history.count("urls"), addresses) << c.name << ": a bookmarked page's address went";
    }
}

TEST_F(ChromeStoreCleanerTest, ErasedVisitsLeaveTheSearchesAndTheirPages) {
    Db history(folder / "History");
    // The manifest gives each searched page's id with its number of visits. Pages with one visit
    // go to the first name and all others to the second; a later page replaces an earlier one, as
    // one of each kind is enough.
    std::string once, often;
    for (const auto& [page, visits] : made["chrome"]["search_pages"].items())
        (visits.get<int>() == 1 ? once : often) = page;
    ASSERT_FALSE(once.empty());
    ASSERT_FALSE(often.empty());
    const std::vector<std::string> terms =
        history.column("select term from keyword_search_terms order by term");
    // The one visit of a searched page, and one of the visits of another.
    const std::set<std::string> picked = {history.scalar("select id from visits where url = " + once),
                                          history.scalar("select min(id) from visits where url = " + often)};
    auto visits = row(Kind::Visit);
    std::set<std::size_t> ticks;
    for (std::size_t i = 0; i < visits->children.size(); ++i)
        if (picked.count(visits->children[i]->dbNumber)) ticks.insert(i);
    ASSERT_EQ(ticks.size(), 2u);
    cleaning::tick(category, visits, ticks);
    EXPECT_EQ(clean().second, 2);
    EXPECT_EQ(history.column("select term from keyword_search_terms order by term"), terms);
    // Without its search this address would have gone with its last visit; here it stays with both
    // figures set back to 0.
    EXPECT_EQ(history.scalar("select visit_count || ' ' || last_visit_time from urls where id = " + once),
              "0 0")
        << "the page stays for its search, with no visit to count";
    // One visit of several was erased: a page with 3 has a count of 2 now.
    EXPECT_EQ(history.scalar("select visit_count from urls where id = " + often),
              std::to_string(made["chrome"]["search_pages"][often].get<int>() - 1));

    // The second step erases the visits that are left, after which only the searches hold their
    // pages.
    cleaning::scanned(0);
    cleaning::tick(category, row(Kind::Visit));
    clean();
    EXPECT_EQ(history.count("visits"), 0);
    EXPECT_EQ(history.column("select term from keyword_search_terms order by term"), terms);
    cleaning::scanned(0);
    // A new scan must find each search again, so listing them cannot depend on a visit.
    EXPECT_EQ(row(Kind::KeyWord)->children.size(), terms.size()) << "the search history shows them all";
    EXPECT_EQ(row(Kind::KeyWord)->size, static_cast<std::int64_t>(terms.size()) * PrivacyService::singleSize);

    // Only the search history takes them, and then the pages no visit holds go with them.
    cleaning::tick(category, row(Kind::KeyWord));
    clean();
    EXPECT_EQ(history.count("keyword_search_terms"), 0);
    // The visits went in the step before and this root has no bookmarks file, so with the searches
    // gone nothing holds an address any more.
    EXPECT_EQ(history.count("urls"), 0) << "no address holds a search that was erased";
    browserstores::expectWhole({folder / "History"}, "visits, then searches");
}

} // namespace
