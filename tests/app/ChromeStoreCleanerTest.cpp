/*
 * Exercises cleanChrome() on a temporary tree of SQLite stores and plain files. A scan fills the
 * category with kind rows, a test ticks whole rows or single records, and the clean runs. The test
 * then compares the returned totals, the rows left in the table and the stores as read back
 * through Db. The clean changes rows in place, so ids, sizes and counts wanted afterwards have to
 * be copied before it.
 */
#include "app/ChromeStoreCleaner.hpp"

#include "tests/app/BrowserStoresSupport.hpp"
#include "tests/app/CleanerSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;
using browserstores::Db;

namespace {

class ChromeStoreCleanerTest : public ::testing::Test {
protected:
    // Gives the bytes freed first and the number of records removed second.
    std::pair<std::int64_t, std::int64_t> clean() {
        return cleaning::run([] { return PrivacyService::cleanChrome(0); });
    }
    // The pointer is shared with the table, so a row fetched before the clean shows what the clean
    // did to it.
    std::shared_ptr<FolderInfo> row(Kind kind) { return cleaning::kindRow(category, kind); }

    // The order of these members matters: the stores are made inside the root, and the scan at the
    // end has to find them there.
    TempRoot root;
    // What the builder put into the stores, by browser and then by kind. Tests compare against it
    // instead of fixed counts.
    nlohmann::json made = browserstores::make(root);
    fs::path folder = root / browserstores::chromeFolder();
    // A reference, so changes made by a clean or a second scan are seen through it.
    Category& category = cleaning::scanned(0);
};

TEST_F(ChromeStoreCleanerTest, NothingHappensWhileTheCategoryIsUnticked) {
    auto visits = row(Kind::Visit);
    // Set on the row directly instead of through tick(), which leaves the category itself
    // unticked. That alone must stop the clean.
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
    // Without a set of positions, tick() takes the whole row.
    cleaning::tick(category, visits);
    cleaning::tick(category, cookies);
    // Taken now, because the clean empties both rows and sets their sizes to zero.
    const std::int64_t before = category.size;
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
    EXPECT_EQ(history.count("urls"), made["chrome"]["urls"].get<std::int64_t>()) << "the pages stay";
    // Downloads live in the same History file as visits and must survive the emptying of that
    // table.
    EXPECT_EQ(history.count("downloads"), 5);
    Db cookieStore(folder / "Cookies");
    EXPECT_EQ(cookieStore.integrity(), "ok");
    EXPECT_EQ(cookieStore.count("cookies"), 0);
}

TEST_F(ChromeStoreCleanerTest, TickedRecordsLeaveTheirStoresAndTheTableAndNothingElseDoes) {
    auto visits = row(Kind::Visit);
    auto searches = row(Kind::KeyWord);
    auto cookies = row(Kind::Cookie);
    // The ids are copied first: once records are pruned, the same positions hold other records.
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

    // A database record counts as 512 bytes, whatever it holds. Two visits, one search and one
    // cookie make 4 records and 2048 bytes.
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{4 * 512, 4}));
    ASSERT_EQ(visits->children.size(), visitCount - 2);
    // The records left are numbered afresh from zero. With positions 0 and 2 gone, the record that
    // was at 1 now has findex 0.
    for (std::size_t i = 0; i < visits->children.size(); ++i)
        EXPECT_EQ(visits->children[i]->findex, static_cast<std::int64_t>(i));
    EXPECT_EQ(visits->size, visitSize) << "a pruned kind row keeps its size and tick";
    EXPECT_EQ(visits->checked, -1);
    // The category's size does fall, although the visits row keeps its old one.
    EXPECT_EQ(category.size, before - 4 * 512);

    Db history(folder / "History");
    EXPECT_EQ(history.integrity(), "ok");
    EXPECT_EQ(history.count("visits"), static_cast<std::int64_t>(visitCount - 2));
    for (const auto& id : goneVisits)
        EXPECT_EQ(history.scalar("select count(*) from visits where id = " + id), "0");
    // A search is found by its url_id. The page it points to stays in urls, whose count is checked
    // below.
    EXPECT_EQ(history.scalar("select count(*) from keyword_search_terms where url_id = " + goneSearch), "0");
    EXPECT_EQ(history.count("keyword_search_terms"), made["chrome"]["searches"].get<std::int64_t>() - 1);
    EXPECT_EQ(history.count("urls"), made["chrome"]["urls"].get<std::int64_t>());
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
    }
    // The fixture scanned before these logins existed. A second scan brings them into the table,
    // and rows must be fetched after it.
    cleaning::scanned(0);
    auto logins = row(Kind::Login);
    auto forms = row(Kind::Auto);
    std::set<std::size_t> loginTicks, formTicks;
    for (std::size_t i = 0; i < logins->children.size(); ++i) {
        const std::string& key = logins->children[i]->dbNumber;
        // The first key picks both look-alikes. The router's key ends in a comma because its user
        // name is empty.
        if (key == "https://a,b,x,c" || key == "https://router.local/,https://router.local/,")
            loginTicks.insert(i);
    }
    // The value itself holds a comma, so the key cannot simply be split at each one. The plain
    // "Berlin" entry must not be taken for it.
    for (std::size_t i = 0; i < forms->children.size(); ++i)
        if (forms->children[i]->dbNumber == "city,Berlin, Germany") formTicks.insert(i);
    // Stops here if the ticks did not land as meant, since the totals below would then prove
    // nothing.
    ASSERT_EQ(loginTicks.size(), 3u);
    ASSERT_EQ(formTicks.size(), 1u);
    cleaning::tick(category, logins, loginTicks);
    cleaning::tick(category, forms, formTicks);

    // The router's login (empty user name) and "Berlin, Germany" go; the look-alikes stay.
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{2 * 512, 2}));
    EXPECT_EQ(logins->children.size(), 3u) << "all three ticked rows leave the table";
    Db loginStore(folder / "Login Data");
    EXPECT_EQ(loginStore.integrity(), "ok");
    EXPECT_EQ(loginStore.scalar("select count(*) from logins where signon_realm = 'https://router.local/'"),
              "0");
    EXPECT_EQ(
        loginStore.scalar("select count(*) from logins where origin_url in ('https://a', 'https://a,b')"),
        "2");
    // Of six logins only the router's is erased. The store keeps five while the table shows three,
    // because the look-alikes left the table alone.
    EXPECT_EQ(loginStore.count("logins"), 5);
    Db forms2(folder / "Web Data");
    EXPECT_EQ(forms2.column("select value from autofill where name = 'city' order by value"),
              std::vector<std::string>{"Berlin"});
}

TEST_F(ChromeStoreCleanerTest, DownloadedFilesAndLocalStorageLeaveTheDiskAndNothingBesideThem) {
    auto files = row(Kind::DownloadFile);
    auto local = row(Kind::LocalStore);
    ASSERT_EQ(files->children.size(), 3u);
    // Both paths are kept aside because the ticked records leave the row during the clean.
    const fs::path first = files->children[0]->url.path();
    const fs::path second = files->children[1]->url.path();
    fs::remove(second); // already gone: leaves the table, counts nothing
    std::set<std::size_t> localTicks;
    // The leveldb folder stays unticked and must still be there at the end.
    for (std::size_t i = 0; i < local->children.size(); ++i)
        if (local->children[i]->name != "leveldb") localTicks.insert(i);
    cleaning::tick(category, files, {0, 1});
    cleaning::tick(category, local, localTicks);
    const fs::path storage = folder / "Local Storage";
    // Only what was really removed adds to the total: the first download and the two storage
    // files. The second download is missing from the disk and adds nothing.
    const std::int64_t expected =
        files->children[0]->size +
        made["chrome"]["local_storage"]["https_www.youtube.com_0.localstorage"].get<int>() +
        made["chrome"]["local_storage"]["https_github.com_0.localstorage"].get<int>();

    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{expected, 3}))
        << "one download, both storage files";
    EXPECT_FALSE(fs::exists(first));
    // Three downloads less the one removed and the one already gone.
    EXPECT_EQ(files->children.size(), 1u);
    EXPECT_TRUE(fs::exists(files->children[0]->url.path())) << "the unticked download stays";
    EXPECT_FALSE(fs::exists(storage / "https_www.youtube.com_0.localstorage"));
    // The journal goes along with its storage file but is not counted as a record of its own.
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
    // A download record that names a folder. Removing it would take the user's notes with it.
    files->children[0]->url = URL::fileURLWithPath(documents.string(), true);
    // A storage record that names a file outside the Local Storage folder.
    local->children[0]->url = URL::fileURLWithPath((documents / "notes.txt").string(), false);
    // A storage record that names the Local Storage folder itself, which would take leveldb along.
    local->children[1]->url = URL::fileURLWithPath((folder / "Local Storage").string(), true);
    cleaning::tick(category, files, {0});
    cleaning::tick(category, local, {0, 1});
    // No record may count as removed, and the checks below show that the disk is untouched.
    EXPECT_EQ(clean().second, 0);
    EXPECT_TRUE(fs::exists(documents / "notes.txt"));
    EXPECT_TRUE(fs::exists(folder / "Local Storage/leveldb"));
}

TEST_F(ChromeStoreCleanerTest, StoresThatAreMissingOrLockedCountNothingButTheRowsLeave) {
    // Removed after the fixture's scan, so the table still lists form entries whose store is gone.
    fs::remove(folder / "Web Data");
    auto forms = row(Kind::Auto);
    auto cookies = row(Kind::Cookie);
    auto visits = row(Kind::Visit);
    cleaning::tick(category, forms);
    cleaning::tick(category, cookies);
    cleaning::tick(category, visits, {0, 1});
    Db holder(folder / "Cookies");
    // A second connection holds the store locked. The UPDATE writes each value back unchanged, so
    // the data stays as it was.
    holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE meta SET value = value;");
    Db historyHolder(folder / "History");
    historyHolder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE meta SET value = value;");
    const std::size_t visitCount = visits->children.size();

    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    // SQLite creates a missing database when it is opened in the default way, so the clean must
    // not open this one like that.
    EXPECT_FALSE(fs::exists(folder / "Web Data")) << "no store is created";
    EXPECT_TRUE(forms->children.empty());
    EXPECT_TRUE(cookies->children.empty());
    // Ticked rows leave the table even though their records are still in the locked store.
    EXPECT_EQ(visits->children.size(), visitCount - 2);
    holder.exec("ROLLBACK");
    historyHolder.exec("ROLLBACK");
    // In exclusive locking mode a connection keeps its file lock after the transaction ends. The
    // counts are therefore read through the holders, not through new connections.
    EXPECT_EQ(holder.count("cookies"), made["chrome"]["cookies"].get<std::int64_t>());
    EXPECT_EQ(historyHolder.count("visits"), static_cast<std::int64_t>(visitCount));
}

TEST_F(ChromeStoreCleanerTest, WhatIsStillThereAfterTheCleanIsCountedAsFailed) {
    fs::remove(folder / "Web Data");
    cleaning::tick(category, row(Kind::Auto));
    auto cookies = row(Kind::Cookie);
    // Taken before the clean, which empties the row.
    const auto cookieCount = static_cast<std::int64_t>(cookies->children.size());
    cleaning::tick(category, cookies);
    cleaning::tick(category, row(Kind::Visit), {0, 1});
    auto files = row(Kind::DownloadFile);
    // The file goes before the clean does, so there is nothing left for it to fail on.
    fs::remove(files->children[0]->url.path());
    cleaning::tick(category, files, {0});
    Db holder(folder / "Cookies");
    holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE meta SET value = value;");
    Db historyHolder(folder / "History");
    historyHolder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE meta SET value = value;");

    std::int64_t failed = 0;
    // The second argument receives the number of records that could not be removed. It is
    // optional, as clean() above leaves it out.
    const auto totals = cleaning::run([&] { return PrivacyService::cleanChrome(0, &failed); });
    holder.exec("ROLLBACK");
    historyHolder.exec("ROLLBACK");
    EXPECT_EQ(totals, (std::pair<std::int64_t, std::int64_t>{0, 0}));
    // The missing form store and the download already gone are nothing left behind.
    EXPECT_EQ(failed, cookieCount + 2);
}

TEST_F(ChromeStoreCleanerTest, AKindRowOfNoKnownKindErasesNothing) {
    auto visits = row(Kind::Visit);
    // Renaming a row is enough to make its kind unknown, so row() must be called before the name
    // changes.
    visits->name = "Visit history";
    cleaning::tick(category, visits, {0});
    auto cookies = row(Kind::Cookie);
    cookies->name = "cookies";
    cleaning::tick(category, cookies);
    // A figure set by hand, to show that nothing is taken off the category's size when nothing is
    // erased.
    category.size = 100;
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    // A fully ticked row is emptied in the table even when its kind is unknown, while the store
    // keeps its cookies.
    EXPECT_TRUE(cookies->children.empty());
    EXPECT_EQ(Db(folder / "History").count("visits"), made["chrome"]["visits"].get<std::int64_t>());
    EXPECT_EQ(Db(folder / "Cookies").count("cookies"), made["chrome"]["cookies"].get<std::int64_t>());
    EXPECT_EQ(category.size, 100);
}

} // namespace
