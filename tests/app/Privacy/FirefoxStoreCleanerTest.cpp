/*
 * Runs the Firefox clean against a profile laid out in a temporary root, then looks at what is
 * left on disk, in the SQLite tables and in the category's rows. A test scans the stores into the
 * shared Firefox category, ticks records, cleans on a worker thread while the test thread serves
 * the main queue, and compares the outcome with the numbers recorded when the stores were made.
 * The category itself outlives a rescan but its list of rows is emptied and filled again, so a row
 * has to be looked up anew after a scan.
 */
#include "app/Privacy/FirefoxStoreCleaner.hpp"

#include "platform/foundation/FileManager.hpp"
#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/Privacy/CleanerSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;
using browserstores::Db;

namespace {

// The members build on one another in the order they are declared: the root exists before the
// stores are written into it, and the last member's scan reads those stores. Reordering them would
// scan a profile that is not there yet.
class FirefoxStoreCleanerTest : public ::testing::Test {
protected:
    // The pair holds the bytes counted as erased first and the number of records second, so three
    // logins of 512 bytes give {1536, 3}.
    std::pair<std::int64_t, std::int64_t> clean() {
        return cleaning::run([] { return PrivacyService::cleanFirefox(1); });
    }
    // Gives null when the last scan made no row of this kind. A row fetched before a rescan is no
    // longer in the category's list, so ticking it has no bearing on a later clean.
    std::shared_ptr<FolderInfo> row(Kind kind) { return cleaning::kindRow(category, kind); }
    // Parses the file as it is on disk at the time of the call, so a copy taken before the clean
    // can be held against one taken after. The file has to exist, since its contents are
    // dereferenced at once.
    nlohmann::json logins() {
        return nlohmann::json::parse(
            *FileManager::defaultManager().contentsAtPath((profile / "logins.json").string()));
    }
    // Turns database keys into the positions that tick takes. At least one key must be found in
    // the row: tick reads an empty set as every record, so unknown keys alone would tick the whole
    // kind.
    std::set<std::size_t> positionsOf(const std::shared_ptr<FolderInfo>& r, std::set<std::string> keys) {
        std::set<std::size_t> out;
        for (std::size_t i = 0; i < r->children.size(); ++i)
            if (keys.count(r->children[i]->dbNumber)) out.insert(i);
        return out;
    }

    TempRoot root;
    nlohmann::json made = browserstores::make(root);
    fs::path profile = root / browserstores::firefoxProfile();
    Category& category = cleaning::scanned(1);
};

TEST_F(FirefoxStoreCleanerTest, AllLoginsGoAndEverythingElseInTheFileStays) {
    const nlohmann::json before = logins();
    cleaning::tick(category, row(Kind::Login));
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{3 * 512, 3}));
    nlohmann::json after = logins();
    EXPECT_TRUE(after["logins"].empty());
    // With the erased list taken out of both documents the rest compares as one value, so a field
    // lost or altered anywhere else in the file shows.
    after.erase("logins");
    nlohmann::json expected = before;
    expected.erase("logins");
    EXPECT_EQ(after, expected);
    struct stat st {};
    ASSERT_EQ(::stat((profile / "logins.json").c_str(), &st), 0);
    // The mask drops the file type bits. What is left has to be 0600, so the rewritten file stays
    // closed to everyone but its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const auto& entry : fs::directory_iterator(profile))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".logins")) << "no temporary file stays";
}

TEST_F(FirefoxStoreCleanerTest, TickedLoginsLeaveTheFileOneByOne) {
    auto rowOfLogins = row(Kind::Login);
    // A ticked login that is no longer in the file leaves the table and counts nothing.
    rowOfLogins->children[1]->dbNumber = "99";
    // Two of three logins are ticked: the first is in the file and counts 512 bytes, while key 99
    // matches no entry and adds nothing.
    cleaning::tick(category, rowOfLogins, {0, 1});
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{512, 1}));
    std::vector<int> ids;
    const nlohmann::json file = logins();
    for (const auto& login : file["logins"])
        ids.push_back(login["id"].get<int>());
    // Login 2 is still here because its row carried another key when the clean ran. Entries are
    // matched by key, not by position.
    EXPECT_EQ(ids, (std::vector<int>{2, 3}));
    // Both ticked rows are gone from the list, and the one left, third before, is numbered from 0
    // again.
    ASSERT_EQ(rowOfLogins->children.size(), 1u);
    EXPECT_EQ(rowOfLogins->children[0]->findex, 0);

    fs::remove(profile / "logins.json");
    // Without the file the scan makes no Login row at all, whereas a file with an empty list still
    // gives a row without records.
    cleaning::scanned(1);
    EXPECT_EQ(row(Kind::Login), nullptr);
}

TEST_F(FirefoxStoreCleanerTest, AMissingOrBrokenLoginFileIsNeitherCreatedNorChanged) {
    auto rowOfLogins = row(Kind::Login);
    cleaning::tick(category, rowOfLogins, {0});
    fs::remove(profile / "logins.json");
    EXPECT_EQ(clean().second, 0);
    EXPECT_FALSE(fs::exists(profile / "logins.json"));
    // The ticked row leaves the list, three down to two, although nothing counts as erased: its
    // login is in no file any more.
    EXPECT_EQ(rowOfLogins->children.size(), 2u);

    // Valid JSON, but logins is a text and not a list, so there are no entries to take out. The
    // comparison below is of the raw bytes, because parsing would hide a rewrite that only moved
    // spaces.
    root.writeFile(browserstores::firefoxProfile() + "/logins.json", std::string(R"({"logins":"none"})"));
    cleaning::tick(category, rowOfLogins);
    EXPECT_EQ(clean().second, 0);
    EXPECT_EQ(*FileManager::defaultManager().contentsAtPath((profile / "logins.json").string()),
              R"({"logins":"none"})");
}

TEST_F(FirefoxStoreCleanerTest, TickedRecordsLeaveTheirTablesAndTheWALStoresStayWhole) {
    auto visits = row(Kind::Visit);
    auto cookies = row(Kind::Cookie);
    auto forms = row(Kind::Auto);
    auto keywords = row(Kind::KeyWord);
    // The keys are copied before the clean, since ticked records leave their rows and the same
    // positions then name other records.
    const std::string visit = visits->children[0]->dbNumber;
    const std::string cookie = cookies->children.back()->dbNumber; // one still in the WAL
    const std::string form = forms->children[2]->dbNumber;
    cleaning::tick(category, visits, {0});
    cleaning::tick(category, cookies, {cookies->children.size() - 1});
    cleaning::tick(category, forms, {2});
    cleaning::tick(category, keywords);

    // Read before the clean empties the row. The visit, the cookie and the form add 512 bytes
    // each, so the total is 1536 plus the keywords' own bytes.
    const std::int64_t keywordBytes = keywords->size;
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{
                           3 * 512 + keywordBytes, 3 + made["firefox"]["keywords"].get<std::int64_t>()}));
    Db places(profile / "places.sqlite");
    EXPECT_EQ(places.integrity(), "ok");
    EXPECT_EQ(places.scalar("select count(*) from moz_historyvisits where id = " + visit), "0");
    // The table keeps page visits and the downloads' visits together, so both recorded numbers go
    // into the expected count, less the one erased.
    EXPECT_EQ(places.count("moz_historyvisits"), made["firefox"]["visits"].get<std::int64_t>() +
                                                     made["firefox"]["download_visits"].get<std::int64_t>() -
                                                     1);
    EXPECT_EQ(places.count("moz_keywords"), 0);
    EXPECT_EQ(places.count("moz_places"), made["firefox"]["places"].get<std::int64_t>()) << "pages stay";
    // SQLite keeps WAL mode in the database file itself, so a clean that switched it would leave
    // the store changed for Firefox too.
    EXPECT_EQ(places.scalar("PRAGMA journal_mode"), "wal");
    Db cookieStore(profile / "cookies.sqlite");
    EXPECT_EQ(cookieStore.integrity(), "ok");
    EXPECT_EQ(cookieStore.scalar("select count(*) from moz_cookies where id = " + cookie), "0");
    EXPECT_EQ(cookieStore.count("moz_cookies"), made["firefox"]["cookies"].get<std::int64_t>() - 1);
    Db formStore(profile / "formhistory.sqlite");
    // A form's key is its id written twice with a comma between, such as 5,5. The part before the
    // comma is the id in the table.
    EXPECT_EQ(
        formStore.scalar("select count(*) from moz_formhistory where id = " + form.substr(0, form.find(','))),
        "0");
    EXPECT_EQ(formStore.count("moz_formhistory"), made["firefox"]["forms"].get<std::int64_t>() - 1);
}

TEST_F(FirefoxStoreCleanerTest, StorageEntriesGoWithTheirContentsAndTheFolderStays) {
    auto local = row(Kind::LocalStore);
    auto files = row(Kind::DownloadFile);
    cleaning::tick(category, local, {1});
    cleaning::tick(category, files);
    const std::int64_t youtube =
        made["firefox"]["local_storage"]["https+++www.youtube.com"].get<std::int64_t>();
    const std::int64_t downloads = files->size;
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{youtube + downloads, 1 + 2}));
    const fs::path storage = profile / "storage/default";
    EXPECT_FALSE(fs::exists(storage / "https+++www.youtube.com"));
    EXPECT_TRUE(fs::exists(storage / "https+++github.com/idb"));
    // This hidden file is not a storage entry, so neither it nor the folder that holds it may go
    // with the ticked one.
    EXPECT_TRUE(fs::exists(storage / ".DS_Store"));
    for (const auto& f : made["firefox"]["download_files"])
        EXPECT_FALSE(fs::exists(root / f["path"].get<std::string>()));
    EXPECT_TRUE(fs::exists(root / (browserstores::userFolder() + "/Downloads/Quarterly Report.pdf")))
        << "Chrome's download is not Firefox's";
}

// Does without the fixture class, which would lay out a profile. The row is therefore built by
// hand around a file that really exists.
TEST(FirefoxStoreCleanerWithoutProfileTest, NothingIsRemoved) {
    TempRoot root;
    root.writeFile(browserstores::userFolder() + "/Downloads/kept.zip", 100);
    // With no profile the store folder's path is empty, and joining an empty path to the store's
    // name gives /places.sqlite. A file that is no database lies there for a clean that would go
    // on regardless.
    root.writeFile("/places.sqlite", "not a store");
    Category& category = cleaning::category(1);
    auto file = PrivacyFolderInfo::recordRow(
        0, "kept.zip", "firefox", 100, Date(),
        URL::fileURLWithPath((root / (browserstores::userFolder() + "/Downloads/kept.zip")).string(), false),
        "1");
    // Listed as a scan lists it, so that only the missing profile keeps it.
    file->takeIdentity(*file->url.resourceValues(FolderInfo::listingKeys()));
    // The category belongs to the shared table and may still hold rows from an earlier test, so
    // its list is replaced and not added to.
    category.files = {std::make_shared<FolderInfo>(0, PrivacyService::rawValue(Kind::DownloadFile))};
    category.files[0]->children = {file};
    cleaning::tick(category, category.files[0]);
    EXPECT_EQ(cleaning::run([] { return PrivacyService::cleanFirefox(1); }),
              (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_TRUE(fs::exists(root / (browserstores::userFolder() + "/Downloads/kept.zip")));
}

TEST_F(FirefoxStoreCleanerTest, EveryKindErasedLeavesNoRowHangingOnAnErasedOne) {
    const std::vector<fs::path> stores = {profile / "places.sqlite", profile / "cookies.sqlite",
                                          profile / "formhistory.sqlite"};
    const Kind kinds[] = {Kind::Visit, Kind::Download, Kind::KeyWord, Kind::Cookie, Kind::Auto};
    // The partial pass has to come first, as the whole one leaves nothing to tick. Each round
    // scans again because the clean before it changed the stores and the rows.
    for (bool whole : {false, true}) {
        for (Kind kind : kinds) {
            cleaning::scanned(1);
            auto records = row(kind);
            if (!whole) {
                // Two records at least, so that the first and the last differ. With none, size() -
                // 1 would wrap round to the largest size_t.
                ASSERT_GE(records->children.size(), 2u) << PrivacyService::rawValue(kind);
            }
            if (whole)
                cleaning::tick(category, records);
            else
                cleaning::tick(category, records, {0, records->children.size() - 1});
            clean();
            browserstores::expectWhole(stores,
                                       PrivacyService::rawValue(kind) + (whole ? " whole" : " in part"));
        }
    }
    Db forms(profile / "formhistory.sqlite");
    EXPECT_EQ(forms.count("moz_formhistory"), 0);
    EXPECT_EQ(forms.count("moz_history_to_sources"), 0) << "no source outlives its entry";
}

TEST_F(FirefoxStoreCleanerTest, ErasedVisitsTakeThePlacesNothingElseHoldsAndTheCountsAreTrue) {
    Db places(profile / "places.sqlite");
    // Place 2 gets a bookmark that points at it through fk, and foreign_count is raised to match,
    // so it has to survive the loss of its visits.
    places.exec(
        "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid) VALUES (2, 1, 2, 1, 0, "
        "'GitHub', 'bookmark0002')");
    places.exec("UPDATE moz_places SET foreign_count = 1 WHERE id = 2");
    // A place that still has a visit after one is erased: it stays, with its count and date
    // brought down.
    const std::string twice = places.scalar(
        "select place_id from moz_historyvisits group by place_id having count(*) >= 2 limit 1");
    // A place with a single visit and nothing else to hold it, which must go with that visit.
    // Places 2, 3, 6 and 11 are left out because a bookmark or a keyword holds them, and annotated
    // places because a download does.
    const std::string once =
        places.scalar("select place_id from moz_historyvisits where place_id not in (2, 3, 6, 11) and "
                      "place_id not in (select "
                      "place_id from moz_annos) group by place_id having count(*) = 1 limit 1");
    ASSERT_FALSE(twice.empty());
    ASSERT_FALSE(once.empty());
    // The newest visit is the one to erase, since that forces last_visit_date back to an older
    // visit. Without an older one the date would have nothing to prove.
    const std::string latest = places.scalar("select id from moz_historyvisits where place_id = " + twice +
                                             " order by visit_date desc limit 1");
    const std::string onlyVisit = places.scalar("select id from moz_historyvisits where place_id = " + once);
    auto visits = row(Kind::Visit);
    cleaning::tick(category, visits, positionsOf(visits, {latest, onlyVisit}));
    EXPECT_EQ(clean().second, 2);
    EXPECT_EQ(places.scalar("select count(*) from moz_places where id = " + once), "0");
    EXPECT_EQ(
        places.scalar("select visit_count = (select count(*) from moz_historyvisits where place_id = "
                      "moz_places.id) and last_visit_date = (select max(visit_date) from moz_historyvisits "
                      "where place_id = moz_places.id) from moz_places where id = " +
                      twice),
        "1");

    cleaning::scanned(1);
    cleaning::tick(category, row(Kind::Visit));
    clean();
    // The bookmarked place, the keywords' places and the downloads' places stay, with no visit.
    EXPECT_EQ(places.scalar("select count(*) from moz_places where id not in (2, 3, 6, 11) and id not in "
                            "(select place_id from moz_annos)"),
              "0");
    // A download's place keeps its visit of type 7 and yet is expected to have a visit_count of 0,
    // so the date alone is excused where a visit is left.
    EXPECT_EQ(places.scalar("select count(*) from moz_places where visit_count != 0 or (last_visit_date is "
                            "not null and id not in (select place_id from moz_historyvisits))"),
              "0");
    EXPECT_EQ(places.column("select visit_type from moz_historyvisits group by visit_type"),
              std::vector<std::string>{"7"})
        << "the downloads' visits belong to the downloads";
    EXPECT_EQ(places.count("moz_historyvisits"), made["firefox"]["download_visits"].get<std::int64_t>());
    // Places of one host share an origin row, so it may go when the last of them goes and must not
    // be left behind then.
    EXPECT_EQ(
        places.scalar("select count(*) from moz_origins where id not in (select origin_id from moz_places)"),
        "0");
    EXPECT_EQ(places.scalar("select count(*) from moz_origins where host = 'www.youtube.com'"), "0");
    browserstores::expectWhole({profile / "places.sqlite"}, "every visit");
}

TEST_F(FirefoxStoreCleanerTest, ErasedLoginsLeaveTheBackupTooFromWhichFirefoxWouldRestoreThem) {
    // Lists the login ids of the named file in file order, so that the main file and the backup
    // can be held to the same result.
    auto ids = [&](const std::string& file) {
        std::vector<int> out;
        auto text = FileManager::defaultManager().contentsAtPath((profile / file).string());
        const nlohmann::json parsed = nlohmann::json::parse(*text);
        for (const auto& login : parsed["logins"])
            out.push_back(login["id"].get<int>());
        return out;
    };
    auto loginRows = row(Kind::Login);
    cleaning::tick(category, loginRows, positionsOf(loginRows, {"2"}));
    EXPECT_EQ(clean().second, 1);
    EXPECT_EQ(ids("logins.json"), (std::vector<int>{1, 3}));
    EXPECT_EQ(ids("logins-backup.json"), (std::vector<int>{1, 3}));
    cleaning::scanned(1);
    cleaning::tick(category, row(Kind::Login));
    clean();
    EXPECT_TRUE(ids("logins-backup.json").empty());
}

TEST_F(FirefoxStoreCleanerTest, ADownloadGoesWithItsDownloadVisitAndThePageNothingElseHolds) {
    Db places(profile / "places.sqlite");
    const auto downloadPlaces = made["firefox"]["download_places"].get<std::vector<int>>();
    const int alone = made["firefox"]["download_only_place"].get<int>();
    const int browsed = downloadPlaces.front();
    ASSERT_NE(alone, browsed);
    // A download is keyed by the id of its destinationFileURI annotation and not by its place, so
    // the place is turned into that id before ticking.
    auto keyOf = [&](int place) {
        return places.scalar(
            "select a.id from moz_annos a join moz_anno_attributes n on n.id = "
            "a.anno_attribute_id where n.name = 'downloads/destinationFileURI' and a.place_id = " +
            std::to_string(place));
    };
    // Sorted by type so that the download's visit, type 7, comes last. The check on back()
    // confirms this before pop_back relies on it.
    auto visitsOf = [&](int place) {
        return places.column("select visit_type from moz_historyvisits where place_id = " +
                             std::to_string(place) + " order by visit_type");
    };
    const std::vector<std::string> browsedVisits = visitsOf(browsed);
    ASSERT_EQ(browsedVisits.back(), "7");
    auto downloads = row(Kind::Download);
    ASSERT_EQ(downloads->children.size(), downloadPlaces.size());
    cleaning::tick(category, downloads, positionsOf(downloads, {keyOf(alone), keyOf(browsed)}));
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{2 * 512, 2}));
    // A download keeps metadata annotations beside its address. Those have to go from both places
    // too, not just the row that served as the key.
    EXPECT_EQ(places.scalar("select count(*) from moz_annos where place_id in (" + std::to_string(alone) +
                            ", " + std::to_string(browsed) + ")"),
              "0");
    EXPECT_EQ(places.scalar("select count(*) from moz_places where id = " + std::to_string(alone)), "0")
        << "a page only its download held goes with it";
    EXPECT_TRUE(visitsOf(alone).empty());
    // With visits of types 1, 1 and 7, for example, 1 and 1 are left, and visit_count has to read
    // 2.
    std::vector<std::string> left = browsedVisits;
    left.pop_back();
    EXPECT_EQ(visitsOf(browsed), left) << "the page's own visits stay, its download's visit goes";
    EXPECT_EQ(places.scalar("select visit_count = " + std::to_string(left.size()) +
                            " and last_visit_date = (select max(visit_date) from moz_historyvisits where "
                            "place_id = moz_places.id) from moz_places where id = " +
                            std::to_string(browsed)),
              "1");
    EXPECT_EQ(places.scalar("select count(*) from moz_historyvisits where visit_type = 7"),
              std::to_string(downloadPlaces.size() - 2))
        << "the download left unticked keeps its visit";
    EXPECT_EQ(downloads->children.size(), downloadPlaces.size() - 2);

    cleaning::scanned(1);
    cleaning::tick(category, row(Kind::Download));
    EXPECT_EQ(clean().second, static_cast<std::int64_t>(downloadPlaces.size() - 2));
    EXPECT_EQ(places.scalar("select count(*) from moz_historyvisits where visit_type = 7"), "0");
    EXPECT_EQ(places.count("moz_annos"), 0);
    // Of the downloads' pages, the one without visits of its own is gone, hence one less than were
    // made.
    EXPECT_EQ(places.count("moz_places"), made["firefox"]["places"].get<std::int64_t>() - 1)
        << "the pages that were browsed stay";
    EXPECT_EQ(places.count("moz_historyvisits"), made["firefox"]["visits"].get<std::int64_t>());
    browserstores::expectWhole({profile / "places.sqlite"}, "the downloads");
}

TEST_F(FirefoxStoreCleanerTest, TheVisitHistoryLeavesTheDownloadsVisits) {
    Db places(profile / "places.sqlite");
    const auto downloadVisits = made["firefox"]["download_visits"].get<std::int64_t>();
    auto visits = row(Kind::Visit);
    EXPECT_EQ(static_cast<std::int64_t>(visits->children.size()),
              made["firefox"]["visits"].get<std::int64_t>())
        << "a download's visit is no page visit";
    cleaning::tick(category, visits);
    EXPECT_EQ(clean().second, made["firefox"]["visits"].get<std::int64_t>());
    EXPECT_EQ(places.scalar("select count(*) from moz_historyvisits where visit_type = 7"),
              std::to_string(downloadVisits));
    EXPECT_EQ(places.count("moz_historyvisits"), downloadVisits);
    // The rescan still lists the downloads, one for each download visit, while the Visit kind
    // keeps its row with no records in it.
    cleaning::scanned(1);
    EXPECT_EQ(static_cast<std::int64_t>(row(Kind::Download)->children.size()), downloadVisits);
    EXPECT_TRUE(row(Kind::Visit)->children.empty());
}

} // namespace
