/*
 * Runs the junk scan against files in a temporary root, from single category functions up to the
 * whole module and on into a clean that uses the scanned rows. Most tests build a Category by
 * hand, scan it through collect and check rows, sizes and reports; the others put categories in
 * the module table and start the scan there. Progress and percent reports go through the main
 * queue, so a test has to drain it before it reads them. Three rules recur: a scan replaces the
 * rows of an earlier one, rows are numbered by their position, and the percents of a category add
 * up to 1 even when nothing is found.
 */
#include "app/JunkFile/JunkFileService.hpp"

#include "app/AppModuleService.hpp"
#include "app/CleanProtocol.hpp"
#include "app/FolderInfo.hpp"
#include "app/ModuleCleanService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/NSProcessInfo.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/app/CleanSupport.hpp"
#include "tests/app/RemadeRows.hpp"
#include "tests/app/ModuleTableTest.hpp"
#include "tests/support/RemadeItem.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Reports = ScanReports;

// The URL is marked as a directory without a look at the disk, so it also serves for folders that
// do not exist.
std::string folderURL(const fs::path& host) {
    return URL::fileURLWithPath(host.string(), true).absoluteString();
}

// A category names its folders in one of two ways: a single url, or a list in urls with url left
// empty. Tests pass one and leave the other empty, since the scan has to handle both.
Category category(std::string type, std::string url, std::vector<std::string> urls, std::int64_t state) {
    Category c;
    c.title = "Test";
    c.type = std::move(type);
    c.url = FolderUrl(std::move(url));
    for (auto& u : urls)
        c.urls.emplace_back(std::move(u));
    c.state = state;
    return c;
}

// Keeps the order of the rows, so comparing the result also checks the order of the walk.
std::vector<std::string> names(const Category& c) {
    std::vector<std::string> out;
    for (const auto& f : c.files)
        out.push_back(f->name);
    return out;
}

// Ties the module table to the junk module, and gives the tests a root for their files and two
// ways to scan: one function on this thread, or the whole module.
class JunkFileServiceTest : public ModuleTableTest {
protected:
    JunkFileServiceTest() : ModuleTableTest(JunkFileService::moduleIndex, true) {}
    void TearDown() override {
        ModuleTableTest::TearDown();
        // Some tests pretend to run on an older system. The setting is global, so without this
        // reset it would reach the tests that follow.
        NSProcessInfo::setOperatingSystemVersion(std::nullopt);
    }

    // Runs fn on this thread with callbacks that record, then drains the main queue.
    template <class Fn> Reports collect(Fn fn) {
        // The callbacks share ownership of the record, so it outlives any report still waiting in
        // the queue. The copy is returned only after the drain; taken earlier, it would miss the
        // reports not yet run.
        auto reports = std::make_shared<Reports>();
        JunkFileService::Progress progress = [reports](const std::string& t, std::int64_t s) {
            reports->progress.emplace_back(t, s);
        };
        JunkFileService::ShowPercent percent = [reports](float p) { reports->percents.push_back(p); };
        fn(progress, percent);
        MainQueue::drain();
        return *reports;
    }

    // For tests of the scan as a whole, including its end, which is counted in done. The functions
    // for a single category have no such callback and go through collect.
    Reports scanModule() { return scanOnGlobal(JunkFileService::scan); }

    // Returns a reference into the module table, so assigning to it replaces what the next module
    // scan works on.
    std::vector<Category>& junkCategories() { return categories(); }

    TempRoot root;
};

} // namespace

TEST_F(JunkFileServiceTest, SampleHomeScanFindsEveryCategoryWithItsBytes) {
    const SampleHome sample = SampleHome::make(root.path());
    // The home folder as a path without the test root in front, which is the form that the
    // sample's lookups and writeFile take.
    const std::string home = HostPaths::unresolve(HostPaths::homeDirectory());
    const std::size_t n = junkCategories().size();
    // Keeps the loops below from passing on a table that is nearly empty.
    ASSERT_GE(n, 5u);

    Reports r = scanModule();
    EXPECT_EQ(r.done, 1);
    ASSERT_FALSE(r.percents.empty());
    EXPECT_EQ(r.percents.front(), 0.0f);
    // Each category reports shares that add up to 1, so n categories give n. The opening 0 adds
    // nothing.
    EXPECT_NEAR(r.percentSum(), static_cast<float>(n), 1e-4);
    ASSERT_FALSE(r.progress.empty());
    EXPECT_EQ(r.progress.front(), (std::pair<std::string, std::int64_t>{"", 0}));

    const std::string library = home + "/Pictures/Photos Library.photoslibrary/resources/media/";
    std::map<std::string, std::int64_t> expected = {
        {"User Cache", sample.bytesBelow(home + "/Library/Caches")},
        {"System Cache", sample.bytesBelow("/Library/Caches")},
        {"Temporary Files", sample.bytesBelow("/private/var/folders")},
        {"User Logs", sample.bytesBelow(home + "/Library/Logs")},
        {"System Logs", sample.bytesBelow("/Library/Logs") + sample.bytesBelow("/private/var/log")},
        {"Photos Cache", sample.bytesBelow(library + "face") + sample.bytesBelow(library + "master")},
        {"Trash", sample.bytesBelow(home + "/.Trash")},
    };
    for (const Category& c : junkCategories()) {
        SCOPED_TRACE(c.title);
        // A category added to the shipped table needs its own line in expected. Without this check
        // the lookup below would insert 0 for an unknown title.
        ASSERT_TRUE(expected.count(c.title));
        // Equality alone would also hold at 0 == 0, so the sample must have bytes in every
        // category.
        EXPECT_GT(c.size, 0);
        EXPECT_EQ(c.size, expected[c.title]);
        std::int64_t rowBytes = 0;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(c.files[i]->findex, static_cast<std::int64_t>(i));
            EXPECT_EQ(c.files[i]->checked, c.state);
            rowBytes += c.files[i]->size;
        }
        EXPECT_EQ(rowBytes, c.size);
    }

    // The per-user folders of /var/folders are rows, never the levels above them.
    for (const Category& c : junkCategories()) {
        if (c.title != "Temporary Files") continue;
        for (const auto& f : c.files) {
            // The test root has slashes of its own, so it is taken off before they are counted.
            // Seven slashes then put the row four levels below folders.
            std::string mac = HostPaths::unresolve(f->url.path());
            EXPECT_EQ(std::count(mac.begin(), mac.end(), '/'), 7)
                << mac; // /private/var/folders/xx/yyy/C/name
        }
    }
}

// The categories are scanned at once, yet the screens hear the scan as if each category had been
// scanned after the one before: the same reports in the same order, and the same rows.
TEST_F(JunkFileServiceTest, AScanReportsAsItsCategoriesOneAfterAnother) {
    SampleHome::make(root.path());
    // Spreads 300 files over 30 folders with 7 subfolders each, sizes 0 to 299 bytes; file 37, for
    // example, goes to bulk7/f2. This gives enough rows for reports out of order to show.
    for (int i = 0; i < 300; ++i)
        root.writeFile(HostPaths::unresolve(HostPaths::homeDirectory()) + "/Library/Caches/bulk" +
                           std::to_string(i % 30) + "/f" + std::to_string(i % 7) + "/" + std::to_string(i),
                       static_cast<std::size_t>(i));
    // Copied before the scan, so that the run one by one below starts from the same unscanned
    // categories.
    const std::vector<Category> before = junkCategories();

    // Every report as one line, progress and percent in the one order the main queue ran them.
    auto heard = std::make_shared<std::vector<std::string>>();
    JunkFileService::Progress progress = [heard](const std::string& t, std::int64_t s) {
        heard->push_back(t + " " + std::to_string(s));
    };
    JunkFileService::ShowPercent percent = [heard](float p) { heard->push_back("% " + std::to_string(p)); };

    std::atomic<bool> finished{false};
    // The scan runs on another thread while this one keeps working off the main queue; merely
    // waiting here would leave the reports unheard.
    DispatchQueue::global().async(
        [&] { JunkFileService::scan(progress, percent, [&finished] { finished = true; }); });
    ASSERT_TRUE(MainQueue::drainUntil([&] { return finished.load(); }, std::chrono::seconds(30)));
    MainQueue::drain();
    const std::vector<std::string> whole = *heard;
    const std::vector<Category> scanned = junkCategories();

    heard->clear();
    // The whole scan opens with a percent of 0 and an empty progress report. The category
    // functions do not send these, so they are put in by hand before the comparison.
    heard->push_back("% " + std::to_string(0.0f));
    heard->push_back(" 0");
    std::vector<Category> oneByOne = before;
    for (Category& c : oneByOne) {
        // Has to choose the same function for a type as the scan does: these two words exactly,
        // and the plain folder scan for anything else.
        if (c.type == "Photo")
            JunkFileService::scanPhoto(c, progress, percent);
        else if (c.type == "System_Cache")
            JunkFileService::scanSystemCache(c, progress, percent);
        else
            JunkFileService::scanFolder(c, progress, percent);
    }
    MainQueue::drain();
    // Two short lists could match by luck, so the comparison must cover a good number of reports.
    EXPECT_GT(whole.size(), 50u);
    EXPECT_EQ(whole, *heard);
    ASSERT_EQ(scanned.size(), oneByOne.size());
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        EXPECT_EQ(scanned[i].size, oneByOne[i].size) << scanned[i].title;
        ASSERT_EQ(scanned[i].files.size(), oneByOne[i].files.size()) << scanned[i].title;
        for (std::size_t k = 0; k < scanned[i].files.size(); ++k)
            EXPECT_EQ(scanned[i].files[k]->url, oneByOne[i].files[k]->url);
    }
}

TEST_F(JunkFileServiceTest, CategoryWithoutFoldersFindsNothingEvenAfterAnEarlierScan) {
    Category c = category("Folder", "", {}, -1);
    // A row and a size left over from an earlier scan. Finding nothing must clear both, or the
    // screen would go on offering rows that no longer belong to the category.
    c.files.push_back(std::make_shared<FolderInfo>());
    c.size = 1234;
    Reports r = collect([&](auto& p, auto& s) { JunkFileService::scanFolder(c, p, s); });
    // -1 does not survive a scan: it becomes 0, even when there was no folder to read.
    EXPECT_EQ(c.state, 0);
    EXPECT_TRUE(c.files.empty());
    EXPECT_EQ(c.size, 0);
    // The full share is reported although nothing was read; otherwise the sum over the module
    // would fall short by one category.
    EXPECT_EQ(r.percents, std::vector<float>{1.0f});
}

TEST_F(JunkFileServiceTest, RescanOfAVanishedFolderDropsItsRows) {
    root.writeFile("/Library/Logs/a.log", 100);
    Category c = category("Folder", folderURL(root / "/Library/Logs"), {}, 1);
    collect([&](auto& p, auto& s) { JunkFileService::scanFolder(c, p, s); });
    ASSERT_EQ(c.files.size(), 1u);
    fs::remove_all(root / "/Library/Logs");
    // The same Category is scanned again while it still holds the row for a.log, so the scan must
    // drop the rows even when the folder cannot be opened.
    Reports r = collect([&](auto& p, auto& s) { JunkFileService::scanFolder(c, p, s); });
    EXPECT_TRUE(c.files.empty());
    EXPECT_EQ(c.size, 0);
    EXPECT_EQ(r.percents, std::vector<float>{1.0f});
}

TEST_F(JunkFileServiceTest, ThreeFolderListWithOneMissingNumbersRowsAcross) {
    root.writeFile("/A/one", 10);
    root.writeFile("/A/two", 20);
    root.writeFile("/C/three", 30);
    Category c =
        category("Folder", "", {folderURL(root / "/A"), folderURL(root / "/B"), folderURL(root / "/C")}, 1);
    // B does not exist. The numbering must run on from A to C, giving 0, 1 and 2, rather than
    // start again for each folder.
    Reports r = collect([&](auto& p, auto& s) { JunkFileService::scanFolder(c, p, s); });
    EXPECT_EQ(names(c), (std::vector<std::string>{"one", "two", "three"}));
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        EXPECT_EQ(c.files[i]->findex, static_cast<std::int64_t>(i));
        EXPECT_EQ(c.files[i]->checked, 1);
    }
    EXPECT_EQ(c.size, 60);
    // The share of a folder is 1 divided by the length of the list, and the missing B reports its
    // third as well.
    ASSERT_EQ(r.percents.size(), 3u);
    for (float p : r.percents)
        EXPECT_FLOAT_EQ(p, 1.0f / 3.0f);
}

TEST_F(JunkFileServiceTest, TwoFolderReportsComeInWalkOrder) {
    for (const char* n : {"a", "b", "c"})
        root.writeFile(std::string("/One/") + n, 1);
    for (const char* n : {"d", "e"})
        root.writeFile(std::string("/Two/") + n, 2);
    const std::string one = folderURL(root / "/One"), two = folderURL(root / "/Two");
    Category c = category("Folder", "", {one, two}, 0);

    // Both kinds of report go into one list. collect keeps them apart and would lose how progress
    // and percent follow each other.
    auto reports = std::make_shared<std::vector<std::string>>();
    JunkFileService::Progress p = [reports](const std::string& t, std::int64_t s) {
        reports->push_back(t + "=" + std::to_string(s));
    };
    JunkFileService::ShowPercent s = [reports](float v) { reports->push_back("%" + std::to_string(v)); };
    JunkFileService::scanFolder(c, p, s);
    MainQueue::drain();

    // Each folder's own report, one report per row carrying the folder's URL, then its share.
    const std::string half = "%" + std::to_string(0.5f);
    // The report for the folder itself carries a plain path, while those for its rows carry the
    // URL string, so the two can be told apart here.
    const std::string onePath = (root / "/One").string(), twoPath = (root / "/Two").string();
    // The number is the total of the folder and not the size of the row: three files of 1 byte
    // give 3 each time, two of 2 bytes give 4. The second folder starts again from its own total,
    // and only c.size adds them up to 7.
    const std::vector<std::string> expected = {onePath + "=3", one + "=3", one + "=3", one + "=3", half,
                                               twoPath + "=4", two + "=4", two + "=4", half};
    EXPECT_EQ(*reports, expected);
    EXPECT_EQ(c.size, 7);
    EXPECT_EQ(c.files.size(), 5u);
}

TEST_F(JunkFileServiceTest, StateDecidesTheTicksOfNewRows) {
    root.writeFile("/L/x", 5);
    struct Case {
        std::int64_t before, after;
    };
    // Only -1 changes, to 0; 0 and 1 stay. New rows take the state as it is after that change, so
    // a category at -1 gives unticked rows.
    for (const Case& k : {Case{-1, 0}, Case{0, 0}, Case{1, 1}}) {
        // The same folder once as the single url and once as a list of one, since both forms must
        // treat the state alike.
        Category single = category("Folder", folderURL(root / "/L"), {}, k.before);
        Category list = category("Folder", "", {folderURL(root / "/L")}, k.before);
        collect([&](auto& p, auto& s) {
            JunkFileService::scanFolder(single, p, s);
            JunkFileService::scanFolder(list, p, s);
        });
        for (Category* c : {&single, &list}) {
            EXPECT_EQ(c->state, k.after);
            ASSERT_EQ(c->files.size(), 1u);
            EXPECT_EQ(c->files[0]->checked, k.after);
        }
    }
}

TEST_F(JunkFileServiceTest, SystemCacheLevelsUnderVarFolders) {
    // TemporaryItems lies four levels below folders: ab, user1, T, then itself. The files at
    // levels 1 and 2 are there to be passed over.
    root.writeFile("/private/var/folders/ab/user1/T/TemporaryItems/x.tmp", 50);
    root.writeFile("/private/var/folders/ab/user1/C/com.apple.cache/db", 70);
    root.writeFile("/private/var/folders/ab/user1/C/loose", 3);
    root.writeFile("/private/var/folders/ab/level2file", 9);
    root.writeFile("/private/var/folders/level1file", 11);
    for (bool asList : {true, false}) {
        SCOPED_TRACE(asList ? "list" : "single");
        const std::string url = folderURL(root / "/private/var/folders");
        Category c = asList ? category("System_Cache", "", {url}, 0) : category("System_Cache", url, {}, 0);
        Reports r = collect([&](auto& p, auto& s) { JunkFileService::scanSystemCache(c, p, s); });
        // Level 4 and below only; a folder at level 4 is one row, not entered.
        EXPECT_EQ(names(c), (std::vector<std::string>{"com.apple.cache", "loose", "TemporaryItems"}));
        // 50 + 70 + 3. The 9 and 11 bytes of the files further up are not counted.
        EXPECT_EQ(c.size, 123);
        EXPECT_NEAR(r.percentSum(), 1.0f, 1e-6);
    }

    // Before 10.12 the category is listed like any other.
    NSProcessInfo::setOperatingSystemVersion(OperatingSystemVersion{10, 11, 6});
    Category old = category("System_Cache", "", {folderURL(root / "/private/var/folders")}, 0);
    collect([&](auto& p, auto& s) { JunkFileService::scanSystemCache(old, p, s); });
    // Now the entries directly in the folder are the rows, whatever their level, so ab appears as
    // one row and level1file is no longer passed over.
    EXPECT_EQ(names(old), (std::vector<std::string>{"ab", "level1file"}));
}

TEST_F(JunkFileServiceTest, SystemCacheSkipsWhatTheUserCannotDeleteButLooksInside) {
    // /Library/Caches belongs to root: its entries cannot be removed by the user, but a folder of
    // the user's inside one of them can be emptied.
    root.writeFile("/Library/Caches/com.root.only/mine/cache.db", 40);
    root.writeFile("/Library/Caches/com.root.only/theirs.db", 60);
    root.writeFile("/Library/Caches/shared/entry", 5);
    // The user that scans below must be able to pass through the root folder itself, which the
    // loop over its contents does not touch.
    ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
    // Sets fixed modes so that the outcome does not depend on the umask: others may read and
    // enter, but only the owner may change a folder.
    for (auto& p : fs::recursive_directory_iterator(root.path()))
        chmod(p.path().c_str(), p.is_directory() ? 0755 : 0644);
    // Giving files away takes root's rights. com.root.only and theirs.db stay with the owner that
    // made them, which is what makes them undeletable for the user.
    for (const char* mine : {"/Library/Caches/com.root.only/mine",
                             "/Library/Caches/com.root.only/mine/cache.db", "/Library/Caches/shared"})
        ASSERT_EQ(chown((root / mine).c_str(), unprivileged::uid, unprivileged::gid), 0) << mine;
    // Must follow the loop above, which would set the folder back to 0755.
    ASSERT_EQ(chmod((root / "/Library/Caches/shared").c_str(), 0777), 0);
    const std::string url = folderURL(root / "/Library/Caches");

    // The checks inside return a text instead of using EXPECT: an empty one means that all held,
    // any other names the first that did not.
    const std::string failure = unprivileged::run([&]() -> std::string {
        Category c = category("System_Cache", "", {url}, 1);
        // Empty callbacks are allowed here: the scan has to work when nobody listens.
        JunkFileService::scanSystemCache(c, {}, {});
        // Rows: what lies in the user's own folder inside root's, and the entry of the folder
        // open to all; neither root's folders nor the user's folder in one of them.
        std::string rows;
        for (const std::string& name : names(c))
            rows += name + " ";
        if (rows != "cache.db entry ") return "rows " + rows;
        // 40 for cache.db and 5 for entry. The 60 bytes of theirs.db stay out, because removing a
        // file takes write access to the folder that holds it.
        if (c.size != 45) return "size " + std::to_string(c.size);
        return "";
    });
    EXPECT_EQ(failure, "");
}

TEST_F(JunkFileServiceTest, PhotosLibraryFaceBeforeMasterAndOnlyRegularFiles) {
    const std::string pictures = HostPaths::unresolve(HostPaths::homeDirectory()) + "/Pictures";
    // Both libraries have media, yet only the rows of B are expected below; the 1000 bytes of
    // x.jpg would show at once in the size.
    const std::string a = pictures + "/A.photoslibrary", b = pictures + "/B.photoslibrary";
    root.writeFile(a + "/resources/media/face/x.jpg", 1000);
    root.writeFile(b + "/resources/media/master/00/m1.jpeg", 300);
    root.writeFile(b + "/resources/media/master/00/.hidden.jpeg", 7);
    // A file inside a bundle folder. The walk goes into the bundle and lists the file, not the
    // bundle.
    root.writeFile(b + "/resources/media/master/01/clip.bundle/Contents/preview.jpeg", 11);
    root.writeFile(b + "/resources/media/face/f1.jpg", 20);
    root.writeFile(b + "/resources/media/moduleresources/old.png", 5);
    root.writeFile(b + "/database/Photos.sqlite", 4000);
    // The extension is in capitals and does not count as a library, so no.jpg must not appear.
    root.writeFile(pictures + "/C.PHOTOSLIBRARY/resources/media/face/no.jpg", 99);

    Category c = category("Photo", "", {}, -1);
    Reports r = collect([&](auto& p, auto& s) { JunkFileService::scanPhoto(c, p, s); });
    EXPECT_EQ(c.state, 0);
    // All of face comes before master. old.png and the database lie outside these two folders and
    // are left out.
    EXPECT_EQ(names(c), (std::vector<std::string>{"f1.jpg", ".hidden.jpeg", "m1.jpeg", "preview.jpeg"}));
    EXPECT_EQ(c.size, 20 + 7 + 300 + 11);
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        EXPECT_EQ(c.files[i]->findex, static_cast<std::int64_t>(i));
        // Holds for .hidden.jpeg as well: the leading dot neither keeps the file out nor marks its
        // row as hidden.
        EXPECT_FALSE(c.files[i]->hidden);
        EXPECT_FALSE(c.files[i]->isFolder);
        EXPECT_EQ(c.files[i]->checked, 0);
        EXPECT_EQ(c.files[i]->icon.source(), "Photo_Junk");
    }
    EXPECT_EQ(r.percents, std::vector<float>{1.0f});
    // One report for each of the four rows, and none for the folders walked through.
    EXPECT_EQ(r.progress.size(), 4u);

    NSProcessInfo::setOperatingSystemVersion(OperatingSystemVersion{10, 11, 0});
    Category old = category("Photo", "", {}, 1);
    collect([&](auto& p, auto& s) { JunkFileService::scanPhoto(old, p, s); });
    // On 10.11 the scan reads moduleresources and neither face nor master, so the one file passed
    // over above is now the only row.
    EXPECT_EQ(names(old), std::vector<std::string>{"old.png"});
    EXPECT_EQ(old.files[0]->checked, 1);
}

TEST_F(JunkFileServiceTest, PhotosCategoryEmptiesWhenTheLibraryIsGone) {
    Category c = category("Photo", "", {}, 1);
    // Starts with a leftover row and size while no library exists under the home folder. Both must
    // go, and the full share is still reported.
    c.files.push_back(std::make_shared<FolderInfo>());
    c.size = 99;
    Reports r = collect([&](auto& p, auto& s) { JunkFileService::scanPhoto(c, p, s); });
    EXPECT_TRUE(c.files.empty());
    EXPECT_EQ(c.size, 0);
    EXPECT_EQ(r.percents, std::vector<float>{1.0f});
}

TEST_F(JunkFileServiceTest, TypeWordsAreExact) {
    const std::string pictures = HostPaths::unresolve(HostPaths::homeDirectory()) + "/Pictures";
    root.writeFile(pictures + "/Photos.photoslibrary/resources/media/face/f.jpg", 3);
    root.writeFile("/Stuff/file", 4);
    // The lower case "photo" is not the type "Photo": the first category is scanned as a plain
    // folder through its url, and only the second looks for a library.
    junkCategories() = {category("photo", folderURL(root / "/Stuff"), {}, 0), category("Photo", "", {}, 0)};
    Reports r = scanModule();
    EXPECT_EQ(names(junkCategories()[0]), std::vector<std::string>{"file"});
    EXPECT_EQ(names(junkCategories()[1]), std::vector<std::string>{"f.jpg"});
    // Two categories, each with a full share, whichever function scanned them.
    EXPECT_NEAR(r.percentSum(), 2.0f, 1e-6);
}

TEST_F(JunkFileServiceTest, ModuleWithoutCategoriesStillEnds) {
    // Takes away the list itself, which is not the same as an empty list.
    AppModuleService::appModules()[JunkFileService::moduleIndex].categories.reset();
    Reports r = scanModule();
    EXPECT_EQ(r.done, 1);
    // Only the opening 0 is heard, since there is no category to report a share. The scan still
    // has to call done, or a screen waiting for it would never go on.
    EXPECT_EQ(r.percents, std::vector<float>{0.0f});
    // The scan must not put an empty list in place of the absent one.
    EXPECT_FALSE(AppModuleService::appModules()[JunkFileService::moduleIndex].categories.has_value());
}

namespace {
// Listens to a clean and notes only that it ended. Both done and installErrorAndDeleteFile count
// as the end, so a wait on ended does not hang on either of them.
struct QuietClean : CleanProtocol {
    void progress(const std::string&, std::int64_t) override {}
    void showPercent(float) override {}
    void done(bool, const std::vector<std::string>&, std::int64_t, std::int64_t) override { ended = true; }
    void installErrorAndDeleteFile(const std::string&, std::int64_t, std::int64_t) override { ended = true; }
    void installFail(const std::string&) override {}
    void processed(const std::string&, std::int64_t) override {}
    void finished(bool, const std::vector<std::string>&) override {}
    bool ended = false;
};
} // namespace

TEST_F(JunkFileServiceTest, NoScanWhileTheModuleIsCleaned) {
    root.writeFile("/Stuff/file", 4);
    junkCategories() = {category("Folder", folderURL(root / "/Stuff"), {}, 0)};
    // A row that is recognised by its pointer. A scan that touched the category would replace it
    // with a row for /Stuff/file.
    auto sentinel = std::make_shared<FolderInfo>();
    junkCategories()[0].files = {sentinel};

    auto clean = std::make_shared<QuietClean>();
    ModuleCleanService::cleanModule(JunkFileService::moduleIndex, clean);
    // Asked before the main queue is drained, so the scan below starts while the clean still
    // counts as running.
    ASSERT_TRUE(ModuleCleanService::isCleaning(JunkFileService::moduleIndex));
    // The dashboard's road: straight to the service, which ends at once and leaves the rows alone.
    Reports r;
    JunkFileService::scan([&r](const std::string& t, std::int64_t s) { r.progress.emplace_back(t, s); },
                          [&r](float p) { r.percents.push_back(p); }, [&r] { r.done += 1; });
    // Waits for both ends: done must come from the refused scan too, exactly once, while the clean
    // runs to its own end.
    ASSERT_TRUE(MainQueue::drainUntil([&] { return clean->ended && r.done == 1; }, std::chrono::seconds(30)));
    // Not even the opening 0 may be reported, because a screen would take it for the start of a
    // scan.
    EXPECT_TRUE(r.percents.empty());
    EXPECT_TRUE(r.progress.empty());
    ASSERT_EQ(junkCategories()[0].files.size(), 1u);
    EXPECT_EQ(junkCategories()[0].files[0], sentinel);

    // Once the clean has ended the scan runs again.
    Reports after = scanModule();
    EXPECT_EQ(names(junkCategories()[0]), std::vector<std::string>{"file"});
    EXPECT_FLOAT_EQ(after.percentSum(), 1.0f);
}

// A cache file the scan listed was replaced since by a folder of the user's holding a letter: the
// clean leaves the folder and the letter, keeps the row and says the item changed since the scan.
TEST_F(JunkFileServiceTest, ACacheFileReplacedByAFolderSinceTheScanIsLeft) {
    const std::string caches = HostPaths::unresolve(HostPaths::homeDirectory()) + "/Library/Caches";
    root.writeFile(caches + "/com.acme.x", 300);
    root.writeFile(caches + "/com.other.y", 200);
    Category c = category("Folder", folderURL(root / caches), {}, 1);
    collect([&](auto& p, auto& s) { JunkFileService::scanFolder(c, p, s); });
    ASSERT_EQ(names(c), (std::vector<std::string>{"com.acme.x", "com.other.y"}));
    for (const auto& row : c.files)
        row->checked = 1;
    // Kept now, because the clean changes the rows. The index relies on the order checked above,
    // with com.acme.x first.
    const std::string listed = c.files[0]->url.absoluteString();
    // Copies the category, but the rows are shared pointers, so the table holds the very rows that
    // the scan made.
    junkCategories() = {c};

    const fs::path x = root / (caches + "/com.acme.x");
    // Made after the scan and under another name, so no row stands for it. While the old file
    // still exists the new folder cannot have its inode number; only then is the file removed and
    // the folder moved to its name.
    const fs::path made = root / (caches + "/Letters");
    fs::create_directory(made);
    std::ofstream(made / "letter.txt") << "Dear Ann,";
    fs::remove(x);
    fs::rename(made, x);

    auto screen = std::make_shared<cleansupport::RecordingScreen>();
    ASSERT_TRUE(ModuleCleanService::cleanModule(JunkFileService::moduleIndex, screen));
    ASSERT_TRUE(MainQueue::drainUntil([&] { return screen->ended(); }));
    MainQueue::drain();

    EXPECT_TRUE(fs::exists(x / "letter.txt"));
    // The neighbour did not change and is removed as usual: one changed item does not stop the
    // clean.
    EXPECT_FALSE(fs::exists(root / (caches + "/com.other.y")));
    ASSERT_EQ(screen->dones.size(), 1u);
    // The result is false because one ticked item was left, although the other was cleaned.
    EXPECT_FALSE(screen->dones[0].result);
    EXPECT_EQ(screen->dones[0].errorFiles, std::vector<std::string>{listed});
    // Counts only what was really removed: com.other.y with its 200 bytes, not the 300 that the
    // scan had noted for the replaced file.
    EXPECT_EQ(screen->dones[0].number, 1);
    EXPECT_EQ(screen->dones[0].size, 200);
    EXPECT_EQ(screen->changes, std::vector<std::vector<std::string>>{{listed}});
    // The row of the removed file is gone, while that of the changed item stays.
    EXPECT_EQ(names(junkCategories()[0]), std::vector<std::string>{"com.acme.x"});
}

// After the scan the user removes a listed cache folder and makes a folder of that name holding a
// letter; the file system often hands it the freed inode number. The clean leaves the new folder
// and the letter and says the item changed since the scan.
TEST_F(JunkFileServiceTest, ACacheFolderMadeAgainUnderItsNameSinceTheScanIsLeft) {
    const std::string caches = HostPaths::unresolve(HostPaths::homeDirectory()) + "/Library/Caches";
    root.writeFile(caches + "/com.acme.x/Cache.db", 300);
    root.writeFile(caches + "/com.other.y", 200);
    Category c = category("Folder", folderURL(root / caches), {}, 1);
    collect([&](auto& p, auto& s) { JunkFileService::scanFolder(c, p, s); });
    ASSERT_EQ(names(c), (std::vector<std::string>{"com.acme.x", "com.other.y"}));
    for (const auto& row : c.files)
        row->checked = 1;
    const std::string listed = c.files[0]->url.absoluteString();
    junkCategories() = {c};

    const fs::path x = root / (caches + "/com.acme.x");
    // Removes the listed folder and makes a new one in its place. The answer tells whether the new
    // folder received the old inode number, in which case that number alone cannot tell the two
    // apart.
    const bool reused = remakeItem(x, [](const fs::path& p) {
        fs::create_directory(p);
        std::ofstream(p / "letter.txt") << "Dear Ann,";
    });
    // Which case occurs is up to the file system, so it is recorded and not asserted; the checks
    // below must hold either way.
    RecordProperty("tookTheListedInode", reused ? "yes" : "no");
    keepOnlyTheListedBirth({junkCategories()[0].files[0]}, x);

    auto screen = std::make_shared<cleansupport::RecordingScreen>();
    ASSERT_TRUE(ModuleCleanService::cleanModule(JunkFileService::moduleIndex, screen));
    ASSERT_TRUE(MainQueue::drainUntil([&] { return screen->ended(); }));
    MainQueue::drain();

    EXPECT_TRUE(fs::exists(x / "letter.txt")) << (reused ? "the new folder took the listed inode" : "");
    EXPECT_FALSE(fs::exists(root / (caches + "/com.other.y")));
    ASSERT_EQ(screen->dones.size(), 1u);
    // The changed folder is named twice, by the URL it was listed under: as an item that was not
    // cleaned, and as one that changed since the scan.
    EXPECT_EQ(screen->dones[0].errorFiles, std::vector<std::string>{listed});
    EXPECT_EQ(screen->changes, std::vector<std::vector<std::string>>{{listed}});
}
