/*
 * Checks how browser stores become the rows of a privacy scan, from one query result up to whole
 * Chrome, Firefox and Safari scans. The earlier tests feed literal selects through rowsOf to
 * getCategoryInfoList, so a column value can be set beside the name, key, date or size it turns
 * into. The middle ones cover opening a store and choosing the Firefox profile folder. The later
 * ones build browser folders with browserstores::make, spoil or lock one store, scan, and look at
 * the rows by kind. Scans take no root argument yet read below the current TempRoot, so one has to
 * be alive first; MainQueue::drain runs before results are judged.
 */
#include "app/Privacy/PrivacyFolderInfo.hpp"

#include "app/Privacy/ChromeStoreReader.hpp"
#include "app/Privacy/SQLiteUtil.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/ScanRecorder.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;
using browserstores::Db;

namespace {

// Query rows made by SQLite itself from a literal select, so they are what a store would give.
QueryResult rowsOf(const TempRoot& root, const std::string& select) {
    // The file name is fixed, so a second call with the same root uses the same rows.db again;
    // that does no harm because the selects read no table.
    const fs::path path = root.path() / "rows.db";
    { Db db(path, true); }
    // A read-only open does not create a file, so the database has to exist by now, and the block
    // above has already closed its own connection to it.
    SQLiteUtil& sqlite = SQLiteUtil::shareInstance();
    EXPECT_TRUE(sqlite.openDB(path.string(), SQLiteUtil::Access::readOnly));
    QueryResult rows = sqlite.queryDBData(select);
    // The rows are handed back after the close, so callers read them with no database open.
    sqlite.closeDB("");
    return rows;
}

// One time unit and one offset turn a stored number into seconds since 1970. The three rows cover
// a normal value, a value equal to the offset, and a text that is no number.
TEST(PrivacyFolderInfoTest, RecordRowsTakeNamesKeysAndDatesFromTheirColumns) {
    TempRoot root;
    // The second row has an empty name and the third an unreadable time. Neither is dropped: both
    // keep their place in the list and their own id.
    QueryResult rows = rowsOf(root, "select 'https://a' as url, '13300000000000000' as t, '101' as id "
                                    "union all select '', '11644473600000000', '102' "
                                    "union all select 'https://c', 'junk', '103'");
    // The stored times are divided by 1000000 and then moved by the epoch offset of 11644473600
    // seconds: 13300000000000000 becomes 13300000000, and then 1655526400 seconds after 1970.
    auto [visits, total] = PrivacyFolderInfo::getCategoryInfoList(
        rows, Kind::Visit, "url", "t", 1000000, "chrome", "id", "", "", ChromeStoreReader::epochOffset);
    // The checks below index the list directly, so a wrong length has to end the test here.
    ASSERT_EQ(visits.size(), 3u);
    // No size column is named in this call, so a record counts as singleSize and the total is that
    // size times the number of rows.
    EXPECT_EQ(total, 3 * PrivacyService::singleSize);
    // An empty name is replaced by defaultName, while the key of that row is still taken from its
    // id column.
    EXPECT_EQ(browserstores::names(visits),
              (std::vector<std::string>{"https://a", PrivacyService::defaultName, "https://c"}));
    EXPECT_EQ(browserstores::keys(visits), (std::vector<std::string>{"101", "102", "103"}));
    EXPECT_DOUBLE_EQ(visits[0]->date.timeIntervalSince1970, 13300000000.0 - 11644473600.0);
    EXPECT_DOUBLE_EQ(visits[1]->date.timeIntervalSince1970, 0.0);            // the offset itself is 1970
    EXPECT_DOUBLE_EQ(visits[2]->date.timeIntervalSince1970, -11644473600.0); // no number reads as 0
    for (std::size_t i = 0; i < visits.size(); ++i) {
        EXPECT_EQ(visits[i]->findex, static_cast<std::int64_t>(i));
        EXPECT_EQ(visits[i]->size, PrivacyService::singleSize);
        EXPECT_EQ(visits[i]->url, PrivacyFolderInfo::emptyFileURL());
        EXPECT_EQ(visits[i]->icon, ImageHandle::named("chrome"));
        EXPECT_EQ(visits[i]->checked, 0);
        EXPECT_FALSE(visits[i]->isFolder);
    }
    EXPECT_TRUE(visits[0]->url.path().empty()) << "the empty URL names no file";

    // A record without a time has no date, whatever the unit.
    auto [late, lateTotal] =
        PrivacyFolderInfo::getCategoryInfoList(rows, Kind::KeyWord, "url", "", 0, "chrome", "id", "url");
    // With an empty time column name the date is NaN rather than 0, since 0 would be the valid
    // moment 1970-01-01. The unit of 0 makes no difference here.
    for (const auto& row : late)
        EXPECT_TRUE(std::isnan(row->date.timeIntervalSince1970));
    // The eighth argument names the column that gives the row its address; in the visit call above
    // it was empty, and those rows got emptyFileURL instead. An empty text in that column has the
    // same result, as the second row shows.
    EXPECT_EQ(late[0]->url.absoluteString(), "https://a");
    EXPECT_EQ(late[1]->url, PrivacyFolderInfo::emptyFileURL());
    // A time of 0 with a unit of 0 is 0/0, which is NaN in floating point. The select also lacks
    // the url and id columns, and the row is listed all the same.
    auto [nan, nanTotal] = PrivacyFolderInfo::getCategoryInfoList(rowsOf(root, "select '0' as t"),
                                                                  Kind::Visit, "url", "t", 0, "chrome", "id");
    EXPECT_TRUE(std::isnan(nan[0]->date.timeIntervalSince1970));
    // Such dates are shown as nothing rather than turned into numbers.
    DateFormatter format;
    format.dateFormat = "yyyy-MM-dd HH:mm";
    EXPECT_EQ(format.string(late[0]->date), "");
    EXPECT_EQ(format.string(nan[0]->date), "");

    // An empty result is valid input and gives an empty list with a total of 0.
    auto [none, noneTotal] =
        PrivacyFolderInfo::getCategoryInfoList(QueryResult(), Kind::Cookie, "url", "t", 1, "chrome", "id");
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(noneTotal, 0);
}

// A key is made of the id column and the further named columns, joined by commas. NULL or missing
// columns leave an empty part but keep their comma, so the number of parts depends on the call and
// not on the data.
TEST(PrivacyFolderInfoTest, JoinedKeysHoldEveryPartAndKeywordAddressesMustBeURLs) {
    TempRoot root;
    // The values are picked for the edge cases: u is NULL, v holds a comma of its own, and w holds
    // a blank.
    QueryResult rows =
        rowsOf(root, "select 'a' as o, 'b' as r, NULL as u, 'city' as n, 'a,b' as v, 'x y' as w");
    auto [logins, t1] =
        PrivacyFolderInfo::getCategoryInfoList(rows, Kind::Login, "r", "", 1, "chrome", "o", "r", "u");
    auto [forms, t2] =
        PrivacyFolderInfo::getCategoryInfoList(rows, Kind::Auto, "n", "", 1, "chrome", "n", "v");
    auto [searches, t3] =
        PrivacyFolderInfo::getCategoryInfoList(rows, Kind::KeyWord, "n", "", 1, "chrome", "n", "w");
    // None of x, y and z is a column of the result, so three empty parts are joined and the key is
    // two bare commas.
    auto [bare, t4] =
        PrivacyFolderInfo::getCategoryInfoList(rows, Kind::Login, "r", "", 1, "chrome", "x", "y", "z");
    EXPECT_EQ(logins[0]->dbNumber, "a,b,");
    // The value a,b goes in as it stands, with no quoting, so this key of two columns shows two
    // commas.
    EXPECT_EQ(forms[0]->dbNumber, "city,a,b");
    EXPECT_EQ(searches[0]->url, PrivacyFolderInfo::emptyFileURL()) << "a text with a blank is no URL";
    EXPECT_EQ(bare[0]->dbNumber, ",,");
}

TEST(PrivacyFolderInfoTest, DownloadedFilesAreTheRegularFilesThatStillExist) {
    TempRoot root;
    const std::string home = browserstores::userFolder();
    // The two names look alike but differ: the first has a real blank in it, the second has the
    // characters %20 as part of its name on disk.
    root.writeFile(home + "/Downloads/Report 2024.pdf", 1000);
    root.writeFile(home + "/Downloads/budget%202024.xlsx", 300);
    root.makeFolder(home + "/Downloads/Unpacked");
    // The link leads to a regular file that would be listed under its own path, so the link itself
    // is what keeps link.pdf out.
    fs::create_symlink(root / (home + "/Downloads/Report 2024.pdf"), root / (home + "/Downloads/link.pdf"));
    struct Case {
        std::string text;
        bool listed;
        std::string size = "";
    };
    // The sizes given for the link and the folder are chosen so that size is not the likely reason
    // for leaving them out: 1000 is the size of the file behind the link. The last two texts are
    // not absolute paths at all.
    const Case cases[] = {
        {home + "/Downloads/gone.zip", false, "10"},
        {"file://" + home + "/Downloads/Report%202024.pdf", true, "1000"},
        {home + "/Downloads/budget%202024.xlsx", true, "300"}, // a plain path is not decoded
        {home + "/Downloads/Unpacked", false, "0"},            // a folder is not a downloaded file
        {home + "/Downloads/link.pdf", false, "1000"},
        {"Downloads/relative.pdf", false, "1"},
        {"{\"state\":1,\"endTime\":1700000000000}", false, "1"},
    };
    std::string select;
    // The id is the index of the case, so a listed row can be traced to the case it came from even
    // after others are dropped.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (i) select += " union all ";
        select += "select '" + cases[i].text + "' as p, '" + std::to_string(i) + "' as id, '" +
                  cases[i].size + "' as s";
    }
    // The last argument names the size column. There is no column t in the select, and none of the
    // checks below look at the date.
    auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(rowsOf(root, select), Kind::DownloadFile, "p",
                                                                "t", 0, "chrome", "id", "", "", 0.0, "s");
    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (c.listed)
            expected.push_back(c.text.starts_with("file://") ? home + "/Downloads/Report 2024.pdf" : c.text);
    EXPECT_EQ(browserstores::names(rows), expected);
    ASSERT_EQ(rows.size(), 2u);
    // Positions are counted over the listed rows, not the records: cases 1 and 2 get the positions
    // 0 and 1, while the key of the first is still "1".
    EXPECT_EQ(rows[0]->findex, 0);
    EXPECT_EQ(rows[1]->findex, 1);
    EXPECT_EQ(rows[0]->size, 1000);
    EXPECT_EQ(rows[0]->dbNumber, "1");
    // Unlike the name, the address points to the real place of the file, below the temporary root.
    EXPECT_EQ(rows[0]->url,
              URL::fileURLWithPath((root / (home + "/Downloads/Report 2024.pdf")).string(), false));
    // Downloaded files count with their own sizes, 1000 + 300, and not with singleSize per row.
    EXPECT_EQ(total, 1300);
}

// A record names whatever path its browser was given: only the file the download wrote, where it
// wrote it, is offered; the user's own files the path leads to otherwise stay.
TEST(PrivacyFolderInfoTest, ADownloadedFileIsOfferedOnlyWhereAndAsTheRecordSaysInTheHome) {
    TempRoot root;
    const std::string home = browserstores::userFolder();
    root.writeFile(home + "/Documents/thesis.docx", 5000);
    root.writeFile(home + "/Documents/keep.txt", 70);
    root.writeFile(home + "/Documents/x.txt", 80);
    root.writeFile(home + "/Documents/notes.txt", 44);
    root.makeFolder(home + "/Downloads");
    // Downloads/sub is a link to Documents, so Downloads/sub/x.txt reaches a real file of 80 bytes
    // through a linked folder.
    fs::create_directory_symlink(root / (home + "/Documents"), root / (home + "/Downloads/sub"));
    // This file is outside the home folder and inside an application; the Tool.app copy below is
    // inside an application within the home.
    root.writeFile("/Applications/Foo.app/Contents/Resources/data.bin", 90);
    root.writeFile(home + "/Downloads/Tool.app/Contents/Resources/data.bin", 90);
    // A package by the marks it holds, whatever its name says.
    root.writeFile(home + "/Downloads/Kit.odd/Contents/PkgInfo", "APPL????");
    root.writeFile(home + "/Downloads/Kit.odd/Contents/Resources/data.bin", 90);
    root.writeFile(home + "/Downloads/setup.pkg", 60);
    struct Case {
        std::string path;
        std::string size;
        bool offered;
    };
    // Apart from the cases about size, the size given for a file matches the one on disk, so a
    // refusal there comes from the path. A "./" step is accepted because it stays in the same
    // folder, while "../" leads out of the folder the record seems to name. The home folder itself
    // is refused too.
    const Case cases[] = {
        {home + "/Documents/thesis.docx", "5000", true}, // saved there by the download itself
        {home + "/Documents/thesis.docx", "4999", false},
        {home + "/Documents/notes.txt", "99999", false},
        {home + "/Documents/notes.txt", "", false}, // a record that gives no size proves nothing
        {home + "/Downloads/../Documents/keep.txt", "70", false},
        {home + "/Downloads/./setup.pkg", "60", true},
        {home + "/Downloads/sub/x.txt", "80", false},
        {"/Applications/Foo.app/Contents/Resources/data.bin", "90", false},
        {home + "/Downloads/Tool.app/Contents/Resources/data.bin", "90", false},
        {home + "/Downloads/Kit.odd/Contents/Resources/data.bin", "90", false},
        {home, "0", false},
    };
    // A record is queried alone, so the row count and total of one case cannot hide a mistake in
    // another.
    for (const Case& c : cases) {
        const std::string select = "select '" + c.path + "' as p, '7' as id, '" + c.size + "' as s";
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(
            rowsOf(root, select), Kind::DownloadFile, "p", "t", 0, "chrome", "id", "", "", 0.0, "s");
        EXPECT_EQ(rows.size(), c.offered ? 1u : 0u) << c.path << " " << c.size;
        // The size text is parsed only for an offered case; parsing the empty size would throw.
        EXPECT_EQ(total, c.offered ? std::stoll(c.size) : 0) << c.path;
    }
}

// getDBInfo returns whether the store could be opened, not whether the query worked. The rows
// argument is replaced after a successful open and left alone after a failed one.
TEST(PrivacyFolderInfoTest, AStoreIsReadWithoutBeingCreatedOrChanged) {
    TempRoot root;
    ScanRecorder recorder;
    // A known row is put in first, so that untouched rows can be told from rows that were emptied.
    QueryResult rows = rowsOf(root, "select 'kept' as x");
    const fs::path missing = root.path() / "History";
    EXPECT_FALSE(PrivacyFolderInfo::getDBInfo(missing.string(), "select 1", rows, recorder.progress()));
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(rows.text(0, "x"), "kept") << "a failed open leaves the rows as they were";
    EXPECT_TRUE(recorder.paths().empty());

    const fs::path store = root.path() / "Cookies";
    {
        // The inner block closes the writing connection before the store is read.
        Db db(store, true);
        db.exec("CREATE TABLE cookies(host_key TEXT); INSERT INTO cookies VALUES ('.example.com');");
    }
    // The table does not exist, yet the result is true because the open worked. The rows become
    // empty, so the earlier "kept" value is gone.
    EXPECT_TRUE(
        PrivacyFolderInfo::getDBInfo(store.string(), "select * from no_table;", rows, recorder.progress()));
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(
        PrivacyFolderInfo::getDBInfo(store.string(), "select * from cookies;", rows, recorder.progress()));
    EXPECT_EQ(rows.text(0, "host_key"), ".example.com");
    auto events = recorder.drained();
    // Two events come from the two successful opens, the one with the failing query included; the
    // missing store gave none.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].path, store.string());
    EXPECT_EQ(events[0].size, 0);
}

TEST(PrivacyFolderInfoTest, TheFirefoxProfileIsTheLastDefaultFolder) {
    TempRoot root;
    const std::string profiles =
        browserstores::userFolder() + "/Library/Application Support/Firefox/Profiles";
    // With no usable folder the answer is an empty string, not an error.
    EXPECT_EQ(PrivacyFolderInfo::getFireFoxPath(), "") << "no profiles folder";
    // Three entries that must not count: a name without the default ending, a hidden folder, and a
    // plain file. The file would sort last, so it would win if files were accepted.
    root.makeFolder(profiles + "/zz.work");
    root.makeFolder(profiles + "/.hidden.default-release");
    root.writeFile(profiles + "/zz9.default", "a file, not a profile");
    EXPECT_EQ(PrivacyFolderInfo::getFireFoxPath(), "") << "no matching folder";
    // Two folders now match, and cd34 sorts after ab12, so it is the answer. Its %41 has to come
    // back as written and not decoded to A. The result ends with a slash.
    root.makeFolder(profiles + "/ab12.default");
    root.makeFolder(profiles + "/cd34 x%41.default-release");
    // Firefox names the folder "Profiles"; the look-up spells it "profiles" and finds it all the same.
    EXPECT_EQ(PrivacyFolderInfo::getFireFoxPath(),
              (root / profiles).string() + "/cd34 x%41.default-release/");
    // A profile its user keeps on another disk behind a link is one; a link to a file is not.
    root.writeFile("/Volumes/Other/notes.txt", "text");
    // zz8.default sorts after the other candidates, so it would be chosen if a link to a file
    // passed for a profile.
    fs::create_symlink(root / "/Volumes/Other/notes.txt", root / (profiles + "/zz8.default"));
    root.makeFolder("/Volumes/Other/ef56.default-release");
    fs::create_directory_symlink(root / "/Volumes/Other/ef56.default-release",
                                 root / (profiles + "/ef56.default-release"));
    // The answer keeps the path of the link inside the profiles folder and is not resolved to the
    // folder on the other disk.
    EXPECT_EQ(PrivacyFolderInfo::getFireFoxPath(), (root / profiles).string() + "/ef56.default-release/");
}

TEST(PrivacyFolderInfoTest, TheFirefoxProfileIsTheOneTheBrowserUses) {
    // A first run leaves the profile in use and an empty ".default" marked Default=1; their random
    // names sort either way.
    struct Names {
        std::string used, empty;
    };
    // In the first pair the profile in use sorts before the empty one, in the second pair after
    // it, so a choice made by name alone fails in one of the two.
    const Names orders[] = {{"0ab1cd2e.default-esr", "zy9x8w7v.default"},
                            {"zy9x8w7v.default-esr", "0ab1cd2e.default"}};
    // The sources run from strongest to weakest: installs.ini, an Install section in profiles.ini,
    // the Default=1 mark, and last the order of the names.
    enum class Ini { installs, installSection, markedOnly, none };
    const std::string firefox = browserstores::userFolder() + "/Library/Application Support/Firefox";
    for (const Names& n : orders) {
        for (Ini ini : {Ini::installs, Ini::installSection, Ini::markedOnly, Ini::none}) {
            TempRoot root;
            root.writeFile(firefox + "/Profiles/" + n.used + "/places.sqlite", 4096);
            root.makeFolder(firefox + "/Profiles/" + n.empty);
            // This text has CRLF line ends and the install entries below have LF, so both have to
            // be parsed. In the installSection case the two are mixed in one file.
            std::string profiles = "[Profile1]\r\nName=default-esr\r\nIsRelative=1\r\nPath=Profiles/" +
                                   n.used +
                                   "\r\n\r\n[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/" +
                                   n.empty + "\r\nDefault=1\r\n\r\n[General]\r\nStartWithLastProfile=1\r\n";
            // The Install section names the profile in use while Default=1 still marks the empty
            // one, so the section has to outweigh the mark.
            if (ini == Ini::installSection)
                profiles =
                    "[Install2656FF1E876E9973]\nDefault=Profiles/" + n.used + "\nLocked=1\n\n" + profiles;
            if (ini != Ini::none) root.writeFile(firefox + "/profiles.ini", profiles);
            // profiles.ini is written in this case as well, so installs.ini has to win over the
            // mark in it.
            if (ini == Ini::installs)
                root.writeFile(firefox + "/installs.ini",
                               "[2656FF1E876E9973]\nDefault=Profiles/" + n.used + "\nLocked=1\n");
            const std::string used = (root / firefox).string() + "/Profiles/" + n.used + "/";
            const std::string marked = (root / firefox).string() + "/Profiles/" + n.empty + "/";
            // Without ini files the later name is expected, even if that folder is empty: for
            // 0ab1cd2e.default-esr and zy9x8w7v.default it is the second. The places.sqlite in the
            // used profile does not change that.
            const std::string expected = ini == Ini::markedOnly ? marked
                                         : ini == Ini::none     ? (n.used > n.empty ? used : marked)
                                                                : used;
            EXPECT_EQ(PrivacyFolderInfo::getFireFoxPath(), expected)
                << n.used << " / " << n.empty << ", ini case " << static_cast<int>(ini);
        }
    }
}

TEST(PrivacyFolderInfoTest, AnInstallDefaultThatNamesNoProfileFolderIsPassedOver) {
    TempRoot root;
    const std::string firefox = browserstores::userFolder() + "/Library/Application Support/Firefox";
    // This is the one folder made below Profiles, and section C names it. The folder in section A
    // is not made, so A cannot decide the answer.
    root.makeFolder(firefox + "/Profiles/k3j2h1g0.default-release");
    root.makeFolder(browserstores::userFolder() + "/Documents/elsewhere.default");
    root.writeFile(firefox + "/installs.ini",
                   "[A]\nDefault=Profiles/gone.default-release\n[B]\nDefault=../../../../Documents/"
                   "elsewhere.default\n[C]\nDefault=Profiles/k3j2h1g0.default-release\n");
    EXPECT_EQ(PrivacyFolderInfo::getFireFoxPath(),
              (root / firefox).string() + "/Profiles/k3j2h1g0.default-release/");
}

TEST(PrivacyFolderInfoTest, AStoreThatIsNoDatabaseSaysItCouldNotBeRead) {
    struct Case {
        std::string store;
        Kind kind;
    };
    const Case cases[] = {
        {browserstores::chromeFolder() + "/Web Data", Kind::Auto},
        {browserstores::firefoxProfile() + "/cookies.sqlite", Kind::Cookie},
        {browserstores::safariFolder() + "/History.db", Kind::Visit},
    };
    // The root is built anew for a case, so that one spoiled store does not affect the next.
    for (const Case& c : cases) {
        TempRoot root;
        browserstores::make(root);
        // The side files belong to the database being replaced and must not be left beside the new
        // content. Removing one that is not there is no error.
        for (const std::string suffix : {"-wal", "-shm"})
            fs::remove(root / (c.store + suffix));
        // A SQLite database starts with a fixed header text, which a run of x characters lacks.
        // The failure therefore shows when the store is read, not because the file is missing or
        // empty.
        root.writeFile(c.store, std::string(8192, 'x'));
        // The path of the store decides which browser is scanned; a path that names neither Chrome
        // nor Firefox goes to Safari.
        const PrivacyService::KindRows rows =
            c.store.find("Chrome") != std::string::npos    ? PrivacyFolderInfo::getChromeInfoList(nullptr)
            : c.store.find("Firefox") != std::string::npos ? PrivacyFolderInfo::getFireFoxInfoList(nullptr)
                                                           : PrivacyFolderInfo::getSafariInfoList(nullptr);
        MainQueue::drain();
        // The kind has to be present even though its store is useless; at() below would throw if
        // it were missing.
        ASSERT_TRUE(rows.count(c.kind)) << c.store;
        EXPECT_TRUE(browserstores::saysUnreadable(rows.at(c.kind))) << c.store;
    }
}

// A path that holds a zero byte reads as the text before it, which names another file.
TEST(PrivacyFolderInfoTest, ADownloadPathHoldingAZeroByteNamesNoFile) {
    struct Case {
        std::string store;
        std::string update;
    };
    // The updates append a zero byte and .exe to the recorded paths, so the text before the zero
    // byte is still the path of the original file. Chrome keeps it in the downloads table, Firefox
    // in an annotation.
    const Case cases[] = {
        {browserstores::chromeFolder() + "/History",
         "update downloads set target_path = target_path || char(0) || '.exe'"},
        {browserstores::firefoxProfile() + "/places.sqlite",
         "update moz_annos set content = content || char(0) || '.exe' where anno_attribute_id = 1"},
    };
    for (const Case& c : cases) {
        TempRoot root;
        browserstores::make(root);
        const bool chrome = c.store.find("Chrome") != std::string::npos;
        auto read = [chrome] {
            PrivacyService::KindRows rows = chrome ? PrivacyFolderInfo::getChromeInfoList(nullptr)
                                                   : PrivacyFolderInfo::getFireFoxInfoList(nullptr);
            MainQueue::drain();
            return rows;
        };
        // The unchanged store must list files first; without this the empty list expected below
        // would prove nothing.
        ASSERT_FALSE(read()[Kind::DownloadFile]->children.empty()) << c.store;
        // The temporary Db is destroyed at the end of this statement, before the second scan
        // starts.
        Db(root / c.store).exec(c.update);
        PrivacyService::KindRows rows = read();
        // The file row disappears and its size with it, while the download record from the same
        // store stays listed under its own kind.
        EXPECT_EQ(browserstores::names(rows[Kind::DownloadFile]->children), std::vector<std::string>{})
            << c.store;
        EXPECT_EQ(rows[Kind::DownloadFile]->size, 0) << c.store;
        EXPECT_FALSE(rows[Kind::Download]->children.empty()) << c.store << ": the records are still shown";
    }
}

TEST(PrivacyFolderInfoTest, AScanLeavesTheBrowsersFoldersAsItFoundThem) {
    TempRoot root;
    browserstores::make(root);
    // Directory iteration has no fixed order, so the paths are sorted before they are compared.
    // Names are compared and not contents, which is enough to notice side files such as -wal or
    // -shm that reading a database can leave behind.
    auto listing = [&](const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder))
            out.push_back(entry.path().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string folders[] = {browserstores::chromeFolder(), browserstores::firefoxProfile(),
                                   browserstores::safariFolder()};
    std::vector<std::vector<std::string>> before;
    for (const auto& folder : folders)
        before.push_back(listing(folder));
    PrivacyFolderInfo::getChromeInfoList(nullptr);
    PrivacyFolderInfo::getFireFoxInfoList(nullptr);
    PrivacyFolderInfo::getSafariInfoList(nullptr);
    // Work still queued by the scans has to run before the folders are listed again, or a change
    // it makes would be missed.
    MainQueue::drain();
    for (std::size_t i = 0; i < std::size(folders); ++i)
        EXPECT_EQ(listing(folders[i]), before[i]) << folders[i];
}

} // namespace

namespace {

// A store that is there but cannot be opened (or a store folder that cannot be listed) is not one
// that holds nothing: its kinds say so.
TEST(PrivacyFolderInfoTest, AStoreThatIsThereButCannotBeOpenedSaysItCouldNotBeRead) {
    // ci picks the scan: 0 is Chrome, 1 is Firefox and any other value is Safari. kinds are the
    // ones that have to report the store as unreadable.
    struct Case {
        std::int64_t ci;
        std::string store;
        std::vector<Kind> kinds;
    };
    // One history store feeds these four kinds, so locking it has to show in all four.
    const std::vector<Kind> history = {Kind::Visit, Kind::Download, Kind::DownloadFile, Kind::KeyWord};
    const Case cases[] = {
        {0, browserstores::chromeFolder() + "/Cookies", {Kind::Cookie}},
        {0, browserstores::chromeFolder() + "/History", history},
        {1, browserstores::firefoxProfile() + "/places.sqlite", history},
        {2, browserstores::safariFolder() + "/History.db", {Kind::Visit}},
        {1, browserstores::firefoxProfile() + "/logins.json", {Kind::Login}},
        {2, browserstores::safariFolder() + "/Downloads.plist", {Kind::Download, Kind::DownloadFile}},
        {0, browserstores::chromeFolder() + "/Local Storage", {Kind::LocalStore}},
        {1, browserstores::firefoxProfile() + "/storage/default", {Kind::LocalStore}},
    };
    for (const Case& c : cases) {
        TempRoot root;
        browserstores::make(root);
        unprivileged::share(root.path(), root.path() / "Users", true);
        // The rights are taken away after the whole tree has been shared, so this one store stays
        // locked while the folders around it can still be reached.
        fs::permissions(root / c.store, fs::perms::none);
        PrivacyService::KindRows rows;
        {
            // Permission bits do not hold back a privileged user, so the scan runs inside this
            // scope; the scope ends before the results are checked.
            unprivileged::Scope scope;
            rows = c.ci == 0   ? PrivacyFolderInfo::getChromeInfoList(nullptr)
                   : c.ci == 1 ? PrivacyFolderInfo::getFireFoxInfoList(nullptr)
                               : PrivacyFolderInfo::getSafariInfoList(nullptr);
        }
        MainQueue::drain();
        for (Kind kind : c.kinds) {
            // Looking up a missing kind with [] would add an empty entry, so its presence is
            // checked first.
            ASSERT_TRUE(rows.count(kind)) << c.store << ": " << PrivacyService::rawValue(kind);
            EXPECT_TRUE(browserstores::saysUnreadable(rows[kind]))
                << c.store << ": " << PrivacyService::rawValue(kind);
        }
    }
}

// A local-storage entry whose values cannot be read (its folder can be listed, not looked into)
// keeps its row, with the current date, no size and no identity, so that no clean takes it.
TEST(PrivacyFolderInfoTest, ALocalStorageEntryWhoseValuesCannotBeReadKeepsItsRow) {
    struct Case {
        std::string folder;
        bool chrome;
    };
    const Case cases[] = {
        {browserstores::chromeFolder() + "/Local Storage", true},
        {browserstores::firefoxProfile() + "/storage/default", false},
    };
    for (const Case& c : cases) {
        TempRoot root;
        browserstores::make(root);
        const fs::path folder = root / c.folder;
        std::vector<std::string> entries;
        // The expected names come from the disk before the rights change. Hidden entries and
        // localstorage-journal files are left out because the scan is expected to give them no
        // row.
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.front() != '.' && name.find("localstorage-journal") == std::string::npos)
                entries.push_back(name);
        }
        std::sort(entries.begin(), entries.end());
        // An empty folder would make the comparison of names below hold without testing anything.
        ASSERT_FALSE(entries.empty()) << c.folder;
        unprivileged::share(root.path(), root.path() / "Users", true);
        // Read permission without execute permission on a folder allows its names to be listed but
        // not its entries to be examined, which is the state this test needs.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // Taken before the scan, so a row that falls back to the current date cannot be earlier;
        // the check below allows one second of slack.
        const Date start = Date::now();
        PrivacyService::KindRows rows;
        {
            unprivileged::Scope scope;
            rows = c.chrome ? PrivacyFolderInfo::getChromeInfoList(nullptr)
                            : PrivacyFolderInfo::getFireFoxInfoList(nullptr);
        }
        MainQueue::drain();
        // Gives the folder back its execute permission, without which an ordinary user cannot
        // reach the files in it.
        fs::permissions(folder, fs::perms::owner_all);
        ASSERT_TRUE(rows.count(Kind::LocalStore)) << c.folder;
        const auto& listed = rows.at(Kind::LocalStore)->children;
        std::vector<std::string> names = browserstores::names(listed);
        std::sort(names.begin(), names.end());
        // The rows and the names on disk are both sorted, so this compares which entries are
        // listed and not their order.
        EXPECT_EQ(names, entries) << c.folder;
        for (const auto& row : listed) {
            EXPECT_EQ(row->size, 0) << row->name;
            EXPECT_GE(row->date.timeIntervalSince1970, start.timeIntervalSince1970 - 1) << row->name;
            EXPECT_EQ(row->listedType, ItemStamp::Type::none) << row->name << ": no clean takes it";
        }
    }
}

} // namespace
