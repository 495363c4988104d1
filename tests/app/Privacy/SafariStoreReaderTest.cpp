/*
 * Checks what PrivacyFolderInfo::getSafariInfoList gives back for a Safari profile built in a
 * temporary root. The fixture lays the stores out and keeps the JSON that describes them, so a
 * test holds the rows against that JSON or against its own query on the same database. Several
 * tests then damage, lock, replace or remove a store and read again, because the rows are a
 * picture of the stores at the time of the call. Two outcomes are kept apart throughout: a store
 * that is missing and one that is there but cannot be read.
 */
#include "app/Privacy/SafariStoreReader.hpp"

#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "platform/foundation/BinaryCookies.hpp"
#include "platform/foundation/NSProcessInfo.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/ScanRecorder.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;
using browserstores::Db;

namespace {

class SafariStoreReaderTest : public ::testing::Test {
protected:
    // The version set by the cookie test is held outside the fixture, so it is taken back here,
    // where it runs even after a failed assertion; otherwise later tests in the process would read
    // cookies as on 10.10.5.
    void TearDown() override { NSProcessInfo::setOperatingSystemVersion(std::nullopt); }

    // Replaces the whole download list with the given entries. A failed write ends this helper but
    // not the test that called it.
    void writeDownloads(PropertyList::Array entries) {
        PropertyList list(PropertyList::Dictionary{{"DownloadHistory", PropertyList(std::move(entries))}});
        ASSERT_TRUE(list.write((folder / "Downloads.plist").string(), PropertyList::Format::Binary));
    }

    // Members are initialised in this order and depend on it: the stores are made inside `root`,
    // and `safari` is a part of `made`.
    TempRoot root;
    nlohmann::json made = browserstores::make(root);
    nlohmann::json safari = made["safari"];
    fs::path folder = root / browserstores::safariFolder();
    ScanRecorder recorder;
};

TEST_F(SafariStoreReaderTest, EverySourceGivesItsKindRows) {
    PrivacyService::KindRows rows = PrivacyFolderInfo::getSafariInfoList(recorder.progress());
    EXPECT_EQ(browserstores::kindsInOrder(rows),
              (std::vector<Kind>{Kind::Visit, Kind::Download, Kind::DownloadFile, Kind::Cookie,
                                 Kind::LocalStore, Kind::Auto, Kind::KeyWord, Kind::Login}));
    // Sources are read in another order than their rows are listed: the tracker comes second here,
    // while its LocalStore row follows the cookies. Cookies are reported under a label, having no
    // path of their own to show.
    EXPECT_EQ(recorder.paths(),
              (std::vector<std::string>{(folder / "History.db").string(),
                                        (folder / "LocalStorage/StorageTracker.db").string(),
                                        (folder / "Downloads.plist").string(), "Safari Cookies"}));
    EXPECT_EQ(rows[Kind::Visit]->children.size(), safari["visits"].get<std::size_t>());
    // These kinds have a row although it holds nothing, unlike the kinds of a missing store, which
    // have no row.
    for (Kind empty : {Kind::Auto, Kind::KeyWord, Kind::Login}) {
        EXPECT_TRUE(rows[empty]->children.empty());
        EXPECT_EQ(rows[empty]->size, 0);
    }
    for (const auto& [kind, row] : rows)
        EXPECT_EQ(row->size, browserstores::sumOfSizes(row->children)) << row->name;

    Db history(folder / "History.db");
    for (const auto& visit : rows[Kind::Visit]->children) {
        // dbNumber is the id in history_visits as text, which is why it can be joined into the
        // queries below.
        EXPECT_GE(std::stoll(visit->dbNumber), 7001) << "the visit's own id";
        const double stored =
            std::stod(history.scalar("select visit_time from history_visits where id = " + visit->dbNumber));
        EXPECT_DOUBLE_EQ(visit->date.timeIntervalSince1970, stored + 978278400.0);
        // The address belongs to the history item, so two visits to one item carry the same name
        // and differ by dbNumber.
        EXPECT_EQ(visit->name,
                  history.scalar("select url from history_items join history_visits on history_item = "
                                 "history_items.id where history_visits.id = " +
                                 visit->dbNumber));
    }
}

TEST_F(SafariStoreReaderTest, DownloadsAndTheFilesStillOnDisk) {
    PrivacyService::KindRows rows = PrivacyFolderInfo::getSafariInfoList(nullptr);
    const auto& entries = rows[Kind::Download]->children;
    EXPECT_EQ(browserstores::names(entries), safari["downloads"].get<std::vector<std::string>>());
    EXPECT_EQ(browserstores::keys(entries), safari["download_ids"].get<std::vector<std::string>>());
    const auto& files = rows[Kind::DownloadFile]->children;
    ASSERT_EQ(files.size(), safari["download_files"].size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& expected = safari["download_files"][i];
        EXPECT_EQ(files[i]->url,
                  URL::fileURLWithPath((root / expected["path"].get<std::string>()).string(), false));
        EXPECT_EQ(files[i]->size, expected["size"].get<std::int64_t>());
        // findex of a file row is the place of its download in the list. The made list has a row
        // for each entry, so that place also indexes `entries`.
        EXPECT_EQ(files[i]->dbNumber, entries[static_cast<std::size_t>(files[i]->findex)]->dbNumber);
    }
    EXPECT_EQ(files[1]->name, "a.zip") << "named by the file's name";
    EXPECT_EQ(files[1]->size, 1000);

    // Entries that are no dictionaries keep their positions for those after them.
    writeDownloads(
        {PropertyList("text"), PropertyList(PropertyList::Dictionary{}),
         PropertyList(PropertyList::Dictionary{{"DownloadEntryPath", PropertyList("~/Downloads/a.zip")},
                                               {"DownloadEntryProgressTotalToLoad", PropertyList(1000)}})});
    // The text is at 0, the empty dictionary at 1 and the zip at 2. The text gives no row, so two
    // rows remain with findex 1 and 2. `entries` and `files` refer to the previous rows and must
    // not be used from here on.
    rows = PrivacyFolderInfo::getSafariInfoList(nullptr);
    ASSERT_EQ(rows[Kind::Download]->children.size(), 2u);
    EXPECT_EQ(rows[Kind::Download]->children[0]->findex, 1);
    EXPECT_EQ(rows[Kind::Download]->children[0]->name, "");
    // The "~" has to be resolved to the home inside the root for this file to be found; without a
    // row, at(0) throws and the test fails.
    EXPECT_EQ(rows[Kind::DownloadFile]->children.at(0)->findex, 2);

    // A list that cannot be read says so; it is not one without downloads.
    std::ofstream(folder / "Downloads.plist") << "not a property list";
    rows = PrivacyFolderInfo::getSafariInfoList(nullptr);
    EXPECT_TRUE(browserstores::saysUnreadable(rows[Kind::Download]));
    EXPECT_TRUE(browserstores::saysUnreadable(rows[Kind::DownloadFile]));
    fs::remove(folder / "Downloads.plist");
    rows = PrivacyFolderInfo::getSafariInfoList(nullptr);
    // count looks without inserting, where rows[...] would add the missing kind itself.
    EXPECT_EQ(rows.count(Kind::Download), 0u);
    EXPECT_EQ(rows.count(Kind::DownloadFile), 0u);
}

TEST_F(SafariStoreReaderTest, CookiesAreKeyedByTheirExpiryText) {
    PrivacyService::KindRows rows = PrivacyFolderInfo::getSafariInfoList(nullptr);
    const auto& cookies = rows[Kind::Cookie]->children;
    ASSERT_EQ(cookies.size(), safari["cookies"].size());
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const auto& expected = safari["cookies"][i];
        EXPECT_EQ(cookies[i]->name, expected["domain"].get<std::string>());
        // Cookies that expire at the same moment share this text, so the key alone does not tell
        // them apart; findex, checked next, does.
        EXPECT_EQ(cookies[i]->dbNumber, Date(expected["expires"].get<double>()).description());
        EXPECT_EQ(cookies[i]->findex, static_cast<std::int64_t>(i));
    }

    // Before the shared storage existed there are no cookies to read.
    NSProcessInfo::setOperatingSystemVersion(OperatingSystemVersion{10, 10, 5});
    // The recorder is first used for this read, so its paths hold nothing from the one above. The
    // Cookie row itself stays, without children.
    rows = PrivacyFolderInfo::getSafariInfoList(recorder.progress());
    EXPECT_TRUE(rows[Kind::Cookie]->children.empty());
    for (const auto& path : recorder.paths())
        EXPECT_NE(path, "Safari Cookies");
}

TEST_F(SafariStoreReaderTest, LocalStorageFilesThatStillExist) {
    PrivacyService::KindRows rows = PrivacyFolderInfo::getSafariInfoList(nullptr);
    const auto& local = rows[Kind::LocalStore]->children;
    std::vector<std::string> expected;
    for (const auto& [path, size] : safari["local_storage"].items())
        expected.push_back(path);
    // The JSON object yields its keys sorted, while the rows come in the reader's order, so a copy
    // of the names is sorted before comparing.
    std::vector<std::string> found = browserstores::names(local);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected) << "the origin whose file is gone gives no row";
    EXPECT_EQ(local[0]->dbNumber, "") << "the tracker has no id column";
}

// The tracker may name any file: only one inside Safari's local-storage folder, reached through
// no link, is offered.
TEST_F(SafariStoreReaderTest, OnlyFilesInsideTheLocalStorageFolderAreOffered) {
    const fs::path local = folder / "LocalStorage";
    const PrivacyService::KindRows before = PrivacyFolderInfo::getSafariInfoList(nullptr);
    const auto offered = browserstores::names(before.at(Kind::LocalStore)->children);
    const std::int64_t size = before.at(Kind::LocalStore)->size;
    // With nothing offered beforehand, the comparison below would also pass for a reader that
    // offers no file at all.
    ASSERT_FALSE(offered.empty());

    const std::string documents = browserstores::userFolder() + "/Documents";
    // The target exists and has a size, so leaving it out cannot be due to a missing file, and
    // offering it would add to the total.
    root.writeFile(documents + "/thesis.docx", std::string(3000, 't'));
    fs::create_symlink(root / documents, local / "Documents");
    const std::string lib = browserstores::safariFolder() + "/LocalStorage";
    {
        Db tracker(local / "StorageTracker.db");
        // Three ways out: a path plainly elsewhere, one that starts with the right folder and
        // climbs out by "..", and one without ".." that passes through the link made above. The
        // scope closes the connection before the read.
        tracker.exec("INSERT INTO Origins VALUES ('file__0', '" + documents +
                     "/thesis.docx'), ('file__1', '" + lib +
                     "/../../../Documents/thesis.docx'), ('file__2', '" + lib + "/Documents/thesis.docx')");
    }
    const PrivacyService::KindRows rows = PrivacyFolderInfo::getSafariInfoList(nullptr);
    EXPECT_EQ(browserstores::names(rows.at(Kind::LocalStore)->children), offered);
    EXPECT_EQ(rows.at(Kind::LocalStore)->size, size);
    // Unlike downloads, findex here counts the rows given, so refused origins leave no gap.
    for (std::size_t i = 0; i < rows.at(Kind::LocalStore)->children.size(); ++i)
        EXPECT_EQ(rows.at(Kind::LocalStore)->children[i]->findex, static_cast<std::int64_t>(i));
}

TEST_F(SafariStoreReaderTest, EmptyAndLockedStores) {
    {
        Db holder(folder / "History.db");
        // In WAL mode BEGIN EXCLUSIVE alone still lets other connections read; the exclusive
        // locking mode, set first, is what shuts the reader out.
        holder.exec(
            "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM history_visits WHERE rowid = 1;");
        PrivacyService::KindRows rows = PrivacyFolderInfo::getSafariInfoList(nullptr);
        EXPECT_TRUE(browserstores::saysUnreadable(rows[Kind::Visit]));
        // A locked history marks its own kind and leaves the other stores readable.
        EXPECT_FALSE(rows[Kind::Download]->children.empty());
        holder.exec("ROLLBACK");
        EXPECT_EQ(holder.integrity(), "ok");
        // The rollback brings the deleted visit back, so the full count shows that the refused
        // read changed nothing.
        EXPECT_EQ(holder.count("history_visits"), safari["visits"].get<std::int64_t>());
    }
    // A database without tables takes the tracker's place: the file opens but the query fails,
    // which has to read as unreadable and not as missing.
    fs::remove(folder / "LocalStorage/StorageTracker.db");
    { Db empty(folder / "LocalStorage/StorageTracker.db", true); }
    PrivacyService::KindRows rows = PrivacyFolderInfo::getSafariInfoList(nullptr);
    EXPECT_TRUE(browserstores::saysUnreadable(rows[Kind::LocalStore]));
    EXPECT_EQ(rows[Kind::Visit]->children.size(), safari["visits"].get<std::size_t>());
}

TEST_F(SafariStoreReaderTest, MissingStores) {
    fs::remove(folder / "History.db");
    // The write-ahead log goes with its database, so nothing of the old history is left beside the
    // missing file.
    fs::remove(folder / "History.db-wal");
    fs::remove(folder / "LocalStorage/StorageTracker.db");
    PrivacyService::KindRows rows = PrivacyFolderInfo::getSafariInfoList(nullptr);
    EXPECT_EQ(rows.count(Kind::Visit), 0u);
    EXPECT_EQ(rows.count(Kind::LocalStore), 0u);
    // Without a Visit row, Download moves up to the first place and its findex follows.
    EXPECT_EQ(rows[Kind::Download]->findex, 0);
    // Opening a database with SQLite can create it, so a read must leave a missing history
    // missing.
    EXPECT_FALSE(fs::exists(folder / "History.db"));
}

} // namespace
