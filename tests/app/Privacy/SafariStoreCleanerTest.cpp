/*
 * Runs the Safari clean on stores built in a temporary root and compares what it reports with what
 * is left on disk. A scan turns the stores into a category of kind rows with a child for each
 * record. A test ticks children or whole rows, runs the clean, and then reads the databases,
 * property list, cookie file and folders directly. The clean yields a pair of bytes and records
 * erased, and a separate count of ticked things that stayed. Stores have to be changed before a
 * scan if the rows are to show it, or after the scan to make the rows disagree with the disk.
 */
#include "app/Privacy/SafariStoreCleaner.hpp"

#include "platform/foundation/BinaryCookies.hpp"
#include "platform/foundation/HTTPCookieStorage.hpp"
#include "platform/foundation/NSProcessInfo.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/Privacy/CleanerSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;
using browserstores::Db;

namespace {

HTTPCookieStorage storage() {
    return HTTPCookieStorage::sharedCookieStorageForGroupContainerIdentifier("Cookies");
}

// Expiry and creation are set a day apart, in seconds. A session cookie is made by resetting
// expiresDate on the result, since an expiry of 0 is still a date.
HTTPCookie cookie(const std::string& domain, const std::string& name, double expires) {
    HTTPCookie c;
    c.domain = domain;
    c.name = name;
    c.path = "/";
    c.value = "v";
    c.expiresDate = Date(expires);
    c.creationDate = Date(expires - 86400);
    return c;
}

// Replaces the whole cookie file, so the cookies given are the only ones left in it. Rows scanned
// earlier still describe the old file, and a test has to scan again before it ticks any.
void writeCookies(const std::vector<HTTPCookie>& cookies) {
    BinaryCookies file;
    for (const HTTPCookie& c : cookies)
        file.records.push_back({c, BinaryCookies::encodeRecord(c), 0});
    std::ofstream(storage().path(), std::ios::binary | std::ios::trunc) << file.serialize();
}

// Lists cookies as "domain name" in storage order. A storage that cannot be read gives an empty
// list just as an empty one does, so a test that cares about the difference also checks that
// cookies() has a value.
std::vector<std::string> cookieNames() {
    std::vector<std::string> out;
    for (const HTTPCookie& c : storage().cookies().value_or(std::vector<HTTPCookie>{}))
        out.push_back(c.domain + " " + c.name);
    return out;
}

class SafariStoreCleanerTest : public ::testing::Test {
protected:
    std::pair<std::int64_t, std::int64_t> clean() {
        return cleaning::run([this] { return PrivacyService::cleanSafari(2, &failed); });
    }
    std::shared_ptr<FolderInfo> row(Kind kind) { return cleaning::kindRow(category, kind); }
    // Reads the identifiers from the list on disk, not from the scanned rows. An unreadable list,
    // or one without a history, gives no identifiers, so an empty answer alone does not show that
    // the file survived. Entries without an identifier are passed over.
    std::vector<std::string> downloadIds() {
        std::vector<std::string> out;
        std::optional<PropertyList> list = PropertyList::read((folder / "Downloads.plist").string());
        const PropertyList::Array* history = list ? list->array("DownloadHistory") : nullptr;
        for (std::size_t i = 0; history && i < history->size(); ++i)
            if (const PropertyList* id = (*history)[i].get("DownloadEntryIdentifier"))
                out.push_back(id->stringValue().value_or(""));
        return out;
    }

    // What a clean of one end of the first redirect, ticked alone in a fresh store, did.
    struct EndCleaned {
        // The erased id equals either from or to. The history path lies in a temporary root that
        // lasts for one round, so it is good only inside the check callback.
        std::string erased, from, to;
        std::shared_ptr<FolderInfo> visits;
        std::size_t listed = 0;
        std::pair<std::int64_t, std::int64_t> totals;
        std::int64_t stayed = 0;
        fs::path history;
    };
    // Runs one round for each end of the redirect, with a new root and scan each time, because
    // erasing one end is expected to take the other and would leave nothing for the second round.
    // The ids come from the fixture's own store, so this relies on the builder giving the same ids
    // in each new store. If an id is not found exactly once among the rows, the assertion leaves
    // this helper before the callback runs for that round.
    void cleanEachEndOfTheRedirect(const std::function<void(const EndCleaned&)>& check) {
        const std::string from = std::to_string(safari["visit_ids"][0].get<int>());
        const std::string to = std::to_string(safari["visit_ids"][1].get<int>());
        for (const std::string& erased : {from, to}) {
            TempRoot fresh;
            browserstores::make(fresh);
            Category& c = cleaning::scanned(2);
            EndCleaned end;
            end.erased = erased;
            end.from = from;
            end.to = to;
            end.visits = cleaning::kindRow(c, Kind::Visit);
            end.listed = end.visits->children.size();
            // Finds the child by its visit id, as its position in the list is not known
            // beforehand.
            std::set<std::size_t> ticks;
            for (std::size_t i = 0; i < end.listed; ++i)
                if (end.visits->children[i]->dbNumber == erased) ticks.insert(i);
            ASSERT_EQ(ticks.size(), 1u) << erased;
            cleaning::tick(c, end.visits, ticks);
            end.totals = cleaning::run([&] { return PrivacyService::cleanSafari(2, &end.stayed); });
            end.history = fresh / (browserstores::safariFolder() + "/History.db");
            check(end);
        }
    }

    // The order of these members matters, as they are initialised from top to bottom: the stores
    // are written into the root first, their description and folders are taken next, and the scan
    // comes last so that it finds them. Moving the category above the stores would scan before
    // there was anything to find.
    TempRoot root;
    nlohmann::json made = browserstores::make(root);
    nlohmann::json safari = made["safari"];
    fs::path folder = root / browserstores::safariFolder();
    fs::path storageFolder = folder / "LocalStorage";
    Category& category = cleaning::scanned(2);
    std::int64_t failed = 0;
};

TEST_F(SafariStoreCleanerTest, NothingHappensWhileTheCategoryIsUnticked) {
    // Ticks the kind row directly instead of through the tick helper, which is also given the
    // category. The category's own tick stays off, and that alone has to hold the clean back.
    row(Kind::Visit)->checked = 1;
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_EQ(Db(folder / "History.db").count("history_visits"), safari["visits"].get<std::int64_t>());
    EXPECT_EQ(failed, 0);
}

TEST_F(SafariStoreCleanerTest, EveryKindTickedWholeEmptiesItsStoreAndItsRow) {
    // The expected totals are added up before the clean, because it empties the children and sets
    // the row sizes to zero.
    std::int64_t bytes = 0, records = 0;
    for (const auto& r : category.files) {
        cleaning::tick(category, r);
        bytes += r->size;
        records += static_cast<std::int64_t>(r->children.size());
    }
    ASSERT_EQ(row(Kind::Cookie)->children.size(), 12u);
    const std::int64_t before = category.size;

    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{bytes, records}));
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(category.files.size(), 8u);
    for (const auto& r : category.files) {
        EXPECT_TRUE(r->children.empty()) << r->name;
        EXPECT_EQ(r->size, 0) << r->name;
        EXPECT_EQ(r->checked, 0) << r->name;
    }
    EXPECT_EQ(category.size, std::max<std::int64_t>(0, before - bytes));

    Db history(folder / "History.db");
    EXPECT_EQ(history.integrity(), "ok");
    EXPECT_EQ(history.count("history_visits"), 0);
    EXPECT_EQ(history.count("history_items"), safari["items"].get<std::int64_t>()) << "the pages stay";
    EXPECT_TRUE(downloadIds().empty());
    ASSERT_TRUE(PropertyList::read((folder / "Downloads.plist").string())) << "the list is still a list";
    for (const auto& file : safari["download_files"])
        EXPECT_FALSE(fs::exists(root / file["path"].get<std::string>()));
    EXPECT_TRUE(cookieNames().empty());
    ASSERT_TRUE(storage().cookies().has_value()) << "the cookie file stays, empty";
    Db tracker(storageFolder / "StorageTracker.db");
    EXPECT_EQ(tracker.integrity(), "ok");
    EXPECT_EQ(tracker.count("origins"), 0);
    // A local storage database is up to three files: the store itself and its -shm and -wal
    // companions. Erasing the record has to take the companions too.
    for (const auto& [path, size] : safari["local_storage"].items())
        for (const char* suffix : {"", "-shm", "-wal"})
            EXPECT_FALSE(fs::exists(root / (path + suffix))) << path << suffix;
}

TEST_F(SafariStoreCleanerTest, TickedRecordsLeaveTheirStoresAndNothingElseDoes) {
    auto visits = row(Kind::Visit);
    auto downloads = row(Kind::Download);
    auto files = row(Kind::DownloadFile);
    auto local = row(Kind::LocalStore);
    const std::size_t visitCount = visits->children.size();
    // Ids and paths are copied out now, since the ticked children leave their rows during the
    // clean and the same indexes would then name other records.
    const std::vector<std::string> goneVisits = {visits->children[0]->dbNumber, visits->children[2]->dbNumber,
                                                 visits->children[5]->dbNumber};
    const std::string goneDownload = downloads->children[1]->dbNumber;
    const fs::path goneFile = files->children[0]->url.path();
    const fs::path keptFile = files->children[1]->url.path();
    ASSERT_EQ(local->children.size(), 2u);
    const fs::path goneStorage = local->children[0]->url.path();
    const fs::path keptStorage = local->children[1]->url.path();
    fs::remove(goneStorage.string() + "-shm"); // a missing companion is no hindrance
    cleaning::tick(category, visits, {0, 2, 5});
    cleaning::tick(category, downloads, {1});
    cleaning::tick(category, files, {0});
    cleaning::tick(category, local, {0});
    // Three visits and one download entry count 512 bytes each, which makes 2048, and the
    // downloaded file and the local storage add the sizes their rows show. The records come to 3 +
    // 1 + 1 + 1 = 6.
    const std::int64_t expected = 4 * 512 + files->children[0]->size + local->children[0]->size;
    const std::int64_t visitSize = visits->size;

    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{expected, 6}));
    EXPECT_EQ(failed, 0);
    ASSERT_EQ(visits->children.size(), visitCount - 3);
    // The remaining children are numbered afresh without gaps. With 0, 2 and 5 gone, the old child
    // 1 becomes 0, 3 becomes 1, 4 becomes 2 and 6 becomes 3.
    for (std::size_t i = 0; i < visits->children.size(); ++i)
        EXPECT_EQ(visits->children[i]->findex, static_cast<std::int64_t>(i));
    EXPECT_EQ(visits->size, visitSize) << "a pruned kind row keeps its size and tick";
    EXPECT_EQ(visits->checked, -1);

    Db history(folder / "History.db");
    EXPECT_EQ(history.integrity(), "ok");
    EXPECT_EQ(history.count("history_visits"), static_cast<std::int64_t>(visitCount - 3));
    for (const auto& id : goneVisits)
        EXPECT_EQ(history.scalar("select count(*) from history_visits where id = " + id), "0");
    const std::vector<std::string> ids = downloadIds();
    EXPECT_EQ(ids.size(), safari["download_ids"].size() - 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), goneDownload), 0);
    EXPECT_FALSE(fs::exists(goneFile));
    EXPECT_TRUE(fs::exists(keptFile));
    for (const char* suffix : {"", "-shm", "-wal"}) {
        EXPECT_FALSE(fs::exists(goneStorage.string() + suffix)) << suffix;
        EXPECT_TRUE(fs::exists(keptStorage.string() + suffix)) << suffix;
    }
    Db tracker(storageFolder / "StorageTracker.db");
    // The origin's row in the tracker has to go along with its files, or the tracker would still
    // list a store that no longer exists.
    EXPECT_EQ(tracker.count("origins"), 2) << "of three origins, one went";
    EXPECT_EQ(tracker.scalar("select count(*) from origins where path like '%apple.com%'"), "0");
}

TEST_F(SafariStoreCleanerTest, ACookieIsPickedByItsDomainAndExactExpiry) {
    // Two sites' cookies that expire in the same second, another of the first site's, and a
    // session cookie.
    const double second = 1830000000;
    HTTPCookie session = cookie(".news.example", "sid", 0);
    session.expiresDate.reset();
    writeCookies({cookie(".apple.com", "a", second), cookie(".icloud.com", "b", second),
                  cookie(".apple.com", "c", second + 60), session});
    // The fixture scanned before these cookies were written, so the rows are made again, and the
    // cookie row is fetched only afterwards.
    cleaning::scanned(2);
    auto cookies = row(Kind::Cookie);
    ASSERT_EQ(cookies->children.size(), 4u);
    // Ticks two rows: the first site's cookie at the shared second, and the session cookie, whose
    // key is empty because it has no expiry. A cookie row's name is its domain and its key is the
    // expiry written as text, so neither alone picks out one cookie here.
    std::set<std::size_t> ticks;
    for (std::size_t i = 0; i < 4; ++i)
        if (cookies->children[i]->name == ".apple.com" &&
            cookies->children[i]->dbNumber == Date(second).description())
            ticks.insert(i);
        else if (cookies->children[i]->dbNumber.empty())
            ticks.insert(i);
    ASSERT_EQ(ticks.size(), 2u);
    cleaning::tick(category, cookies, ticks);

    // Two rows were ticked but one cookie is erased. The match on both domain and expiry spares
    // .icloud.com, which shares the second, and the .apple.com cookie that expires 60 seconds
    // later. The session cookie stays in the file and counts neither as erased nor as failed.
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{512, 1}));
    EXPECT_EQ(cookieNames(),
              (std::vector<std::string>{".icloud.com b", ".apple.com c", ".news.example sid"}));
    EXPECT_EQ(cookies->children.size(), 2u) << "both ticked rows leave, the session cookie's too";
    EXPECT_EQ(failed, 0);
}

TEST_F(SafariStoreCleanerTest, DownloadEntriesGoByTheirWholeIdentifierAndOnlyRegularFilesGo) {
    auto downloads = row(Kind::Download);
    auto files = row(Kind::DownloadFile);
    const std::string whole = downloads->children[0]->dbNumber;
    // A record whose key is only a part of entries' identifiers takes none of them.
    downloads->children[1]->dbNumber = whole.substr(0, 8);
    // An empty key must match no entry. Matching by substring would make it match every
    // identifier, and the shortened key above would match at least the first one.
    downloads->children[2]->dbNumber = "";
    const fs::path folderRecord = root / (browserstores::userFolder() + "/Downloads/Archive");
    fs::create_directories(folderRecord / "inner");
    // The row is pointed at a folder after the scan, so the clean itself has to look at what the
    // path is before it removes anything.
    files->children[0]->url = URL::fileURLWithPath(folderRecord.string(), true);
    cleaning::tick(category, downloads, {0, 1, 2});
    cleaning::tick(category, files, {0});

    // Of the three ticked entries only the one with its whole identifier is erased, for 512 bytes.
    // The two whose keys match nothing do not add to the failures; the single failure is the
    // folder.
    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{512, 1}));
    const std::vector<std::string> ids = downloadIds();
    EXPECT_EQ(ids.size(), safari["download_ids"].size() - 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), whole), 0);
    EXPECT_TRUE(fs::exists(folderRecord / "inner")) << "a folder is never a downloaded file";
    EXPECT_EQ(failed, 1) << "the folder the user ticked is still there";
}

TEST_F(SafariStoreCleanerTest, LocalStorageOutsideSafarisFolderIsNeverRemoved) {
    auto local = row(Kind::LocalStore);
    ASSERT_EQ(local->children.size(), 2u);
    root.writeFile(browserstores::userFolder() + "/Documents/notes.localstorage", "mine");
    const fs::path notes = root / (browserstores::userFolder() + "/Documents/notes.localstorage");
    // Named through the folder itself, and through a link inside it that leads out.
    local->children[0]->url =
        URL::fileURLWithPath((storageFolder / "../../../Documents/notes.localstorage").string(), false);
    // The first path starts with the storage folder's text but climbs out of it with "..". This
    // one has no ".." at all, and shows that it leads outside only once the link is resolved. Both
    // end at the same notes file, so a check of the path's beginning would let either through.
    fs::create_directory_symlink(notes.parent_path(), storageFolder / "escape");
    local->children[1]->url =
        URL::fileURLWithPath((storageFolder / "escape/notes.localstorage").string(), false);
    cleaning::tick(category, local, {0, 1});

    EXPECT_EQ(clean(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_TRUE(fs::exists(notes));
    // Each refused row counts as one failure, even though both name the same file.
    EXPECT_EQ(failed, 2);
}

TEST_F(SafariStoreCleanerTest, StoresThatCannotBeChangedEraseNothingAndSaySo) {
    auto visits = row(Kind::Visit);
    const std::size_t visitRows = visits->children.size();
    cleaning::tick(category, visits, {0, 1});
    auto downloads = row(Kind::Download);
    const auto entries = static_cast<std::int64_t>(downloads->children.size());
    cleaning::tick(category, downloads);
    // Damaged after the scan, so the rows are still there to tick while the list can no longer be
    // read.
    std::ofstream(folder / "Downloads.plist", std::ios::trunc) << "not a property list";
    Db holder(folder / "History.db");
    // The open exclusive transaction keeps the cleaner from writing to the history. The update
    // sets values to themselves, and it is rolled back after the clean, so any difference found
    // later would be the cleaner's doing.
    holder.exec("BEGIN EXCLUSIVE; UPDATE metadata SET value = value;");

    const std::pair<std::int64_t, std::int64_t> totals = clean();
    holder.exec("ROLLBACK");
    EXPECT_EQ(totals, (std::pair<std::int64_t, std::int64_t>{0, 0}));
    // A download row ticked whole fails with the number of its entries, not as one failure for the
    // file, and the two ticked visits are added to that.
    EXPECT_EQ(failed, 2 + entries) << "two visits and the damaged download list's entries";
    EXPECT_EQ(holder.count("history_visits"), safari["visits"].get<std::int64_t>());
    EXPECT_EQ(browserstores::Db(folder / "History.db").integrity(), "ok");
    EXPECT_EQ(downloads->children.size(), static_cast<std::size_t>(entries)) << "what is still there stays";
    EXPECT_EQ(visits->children.size(), visitRows);
}

TEST_F(SafariStoreCleanerTest, CookiesAreLeftAloneWhereTheSystemHasNoSharedStorage) {
    // The version is overridden for the whole process, so it is put back before the results are
    // checked, and the cookies are then read under the real version.
    NSProcessInfo::setOperatingSystemVersion(OperatingSystemVersion{10, 10, 5});
    auto cookies = row(Kind::Cookie);
    cleaning::tick(category, cookies, {0});
    const std::pair<std::int64_t, std::int64_t> partly = clean();
    // A row ticked in part and a row ticked whole are both tried, as each has to leave the file
    // alone.
    cleaning::tick(category, cookies);
    const std::pair<std::int64_t, std::int64_t> whole = clean();
    NSProcessInfo::setOperatingSystemVersion(std::nullopt);
    EXPECT_EQ(partly, (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_EQ(whole, (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_EQ(cookieNames().size(), 12u);
    // The rows leave the list even though the 12 cookies are still in the file, so an empty row
    // here does not mean that anything was erased.
    EXPECT_TRUE(cookies->children.empty());
}

// The visit at the other end of a ticked one's redirect goes with it by the store's own rule: it
// counts, and leaves the list, as the ticked one does.
TEST_F(SafariStoreCleanerTest, AVisitThatWentWithATickedOneCountsAndLeavesTheList) {
    cleanEachEndOfTheRedirect([](const EndCleaned& end) {
        // One visit was ticked, yet the totals are for two: the other end is counted at the same
        // fixed size per record, and the list and the table each shrink by two.
        EXPECT_EQ(end.totals, (std::pair<std::int64_t, std::int64_t>{2 * PrivacyService::singleSize, 2}))
            << end.erased;
        EXPECT_EQ(end.stayed, 0) << end.erased;
        const auto keys = browserstores::keys(end.visits->children);
        EXPECT_EQ(keys.size(), end.listed - 2) << end.erased;
        EXPECT_EQ(
            std::count(keys.begin(), keys.end(), end.from) + std::count(keys.begin(), keys.end(), end.to), 0)
            << end.erased << ": both ends leave the list";
        EXPECT_EQ(Db(end.history).count("history_visits"), static_cast<std::int64_t>(end.listed) - 2);
    });
}

TEST_F(SafariStoreCleanerTest, AVisitRedirectedFromOrToAnErasedVisitGoesWithIt) {
    const std::vector<fs::path> stores = {folder / "History.db", storageFolder / "StorageTracker.db"};
    // Each end of the redirect, erased alone, takes the other with it.
    cleanEachEndOfTheRedirect([](const EndCleaned& end) {
        browserstores::expectWhole({end.history}, "visit " + end.erased);
        EXPECT_EQ(
            Db(end.history)
                .scalar("select count(*) from history_visits where id in (" + end.from + ", " + end.to + ")"),
            "0")
            << "visit " << end.erased;
    });
    // The rounds above scanned stores of their own, so the fixture's stores are scanned again
    // before their rows are ticked. This time whole rows go, which covers both databases together.
    cleaning::scanned(2);
    cleaning::tick(category, row(Kind::Visit));
    cleaning::tick(category, row(Kind::LocalStore));
    clean();
    browserstores::expectWhole(stores, "every visit and origin");
}

} // namespace
