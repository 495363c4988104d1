/*
 * Runs the service over a temporary home folder, from the verdict on a single entry to the clean
 * of ticked rows. Most tests make files of a chosen size and age and call scan(), which works on
 * the global queue and delivers its reports on the main queue. The result is then read from the
 * module's category table. Ticks go into that same table through AppModuleService::updateState, by
 * category and row position, and the figures and the clean take them from there. The clean reports
 * to a recording screen, so the tests have to drain the main queue before they look at what it
 * received.
 */
#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"

#include "app/AppModuleService.hpp"
#include "app/FolderInfo.hpp"
#include "app/ModuleCleanService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/app/CleanSupport.hpp"
#include "tests/app/RemadeRows.hpp"
#include "tests/app/ModuleTableTest.hpp"
#include "tests/support/RemadeItem.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using S = LargeAndOldFileService;

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
constexpr double day = 86400;

// Filled only by callbacks on the main queue, so it needs no lock.
struct Reports {
    std::vector<std::pair<std::string, std::int64_t>> progress;
    std::vector<float> percents;
    int done = 0;
    // Whether done came after every other report.
    bool doneLast = true;
};

class LargeAndOldFileServiceTest : public ModuleTableTest {
protected:
    LargeAndOldFileServiceTest() : ModuleTableTest(S::moduleIndex, true) {}
    void SetUp() override {
        ModuleTableTest::SetUp();
        home = root.home();
    }

    // A file of that size (sparse beyond a few bytes) last changed that many days ago, below home.
    fs::path file(const std::string& rel, std::int64_t size, double ageDays) const {
        const fs::path p = home / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        fs::resize_file(p, static_cast<std::uintmax_t>(size));
        // Set last, since writing and resizing both move the modification date to the present.
        setAge(p, ageDays);
        return p;
    }
    static void setAge(const fs::path& p, double ageDays) {
        // A negative age gives a date in the future. The fraction of a second is dropped, and with
        // AT_SYMLINK_NOFOLLOW a link gets the date itself and not the file it points to.
        const double when = Date::now().timeIntervalSince1970 - ageDays * day;
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    // The whole scan as the screens start it: on the global queue, reports drained here.
    Reports scan() {
        // Shared with the callbacks, so a report that comes after the wait has run out still finds
        // its target alive.
        auto r = std::make_shared<Reports>();
        DispatchQueue::global().async([r] {
            S::scan(
                [r](const std::string& t, std::int64_t s) {
                    // Once a report has come after done, the flag stays false whatever follows.
                    r->doneLast = r->doneLast && r->done == 0;
                    r->progress.emplace_back(t, s);
                },
                [r](float p) {
                    r->doneLast = r->doneLast && r->done == 0;
                    r->percents.push_back(p);
                },
                [r] { r->done += 1; });
        });
        // An EXPECT, because a googletest ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(MainQueue::drainUntil([&] { return r->done > 0; }, std::chrono::seconds(30)));
        // The wait stops at the first done. This takes whatever is queued behind it, so that a
        // second done or a late report shows up in the result.
        MainQueue::drain();
        return *r;
    }

    // The positions of the rows named so in each category (-1 where there is none).
    std::vector<std::int64_t> rowsNamed(const std::string& name) const {
        // Holds one entry for each category. The position comes from the row's findex, the number
        // updateState is given, and the walk test checks that it matches the row's place in the
        // list.
        std::vector<std::int64_t> out;
        for (const Category& c : categories()) {
            const auto at =
                std::find_if(c.files.begin(), c.files.end(), [&](const auto& f) { return f->name == name; });
            out.push_back(at == c.files.end() ? -1 : (*at)->findex);
        }
        return out;
    }
    void tickEverywhere(const std::string& name) const {
        // Ticks the row in both categories where a file is listed twice. Categories without the
        // name hold -1, which updateState would take as the whole category, so they are passed
        // over.
        const auto rows = rowsNamed(name);
        for (std::size_t c = 0; c < rows.size(); ++c)
            if (rows[c] >= 0)
                AppModuleService::updateState(1, S::moduleIndex, static_cast<std::int64_t>(c), rows[c],
                                              std::nullopt);
    }

    // Names of the rows of each category, in order.
    std::vector<std::vector<std::string>> listed() const {
        std::vector<std::vector<std::string>> out;
        for (const Category& c : categories()) {
            out.emplace_back();
            for (const auto& f : c.files)
                out.back().push_back(f->name);
        }
        return out;
    }

    TempRoot root;
    fs::path home;
};

} // namespace

// The position in the table is the raw value. LessThanYear at position 2 stands for the category
// that lists files older than a year, and LessThanMonth at 3 for those older than a month, so the
// names must not be taken as the rule. A position outside 0 to 3 gives no kind.
TEST(LargeAndOldFileServiceKindTest, RawValuesAreTheCategoryPositions) {
    EXPECT_EQ(S::kind(0), S::Kind::Over100M);
    EXPECT_EQ(S::kind(1), S::Kind::Over5M);
    EXPECT_EQ(S::kind(2), S::Kind::LessThanYear);
    EXPECT_EQ(S::kind(3), S::Kind::LessThanMonth);
    EXPECT_FALSE(S::kind(4));
    EXPECT_FALSE(S::kind(-1));
}

TEST_F(LargeAndOldFileServiceTest, FilterVerdicts) {
    // Asked from FolderInfo and not written out, since the Library rule depends on where the home
    // folder is.
    const std::string h = FolderInfo::getUserHomeDirectory();
    const double now = 1'700'000'000;
    struct Case {
        const char* what;
        std::optional<std::string> path;
        std::optional<std::int64_t> size;
        std::optional<Date> date;
        std::optional<bool> isDirectory;
        FilterType verdict;
    };
    const Date tenDays(now - 10 * day);
    // NoSkip lists an entry. SkipSelf leaves it out but lets the walk go into it,
    // SkipSelfAndChildren does neither, and SkipChildren lists it without going in. Being over 5
    // MiB or older than 30 days is enough on its own. The Library rule takes names directly in the
    // home folder that begin with "Library", with that capital, so "Library Backup" is passed over
    // while "library" and "Documents/Library" are not. The .zip rule also minds case and comes
    // before size and age.
    const Case cases[] = {
        {"exactly 5 MiB, 10 days", h + "/a.bin", S::minSize, tenDays, false, FilterType::SkipSelf},
        {"a byte over 5 MiB, 10 days", h + "/a.bin", S::minSize + 1, tenDays, false, FilterType::NoSkip},
        {"exactly 30 days", h + "/a.txt", 10, Date(now - S::oneMonth), false, FilterType::SkipSelf},
        {"a second past 30 days", h + "/a.txt", 10, Date(now - S::oneMonth - 1), false, FilterType::NoSkip},
        {"no date", h + "/a.txt", 10, std::nullopt, false, FilterType::NoSkip},
        {"no size, new", h + "/a.txt", std::nullopt, Date(now), false, FilterType::SkipSelf},
        {"future date, small", h + "/a.txt", 10, Date(now + 40 * day), false, FilterType::SkipSelf},
        {"future date, large", h + "/a.bin", 6 * MiB, Date::distantFuture(), false, FilterType::NoSkip},
        {"the Library folder", h + "/Library", std::nullopt, tenDays, true, FilterType::SkipSelfAndChildren},
        {"inside Library", h + "/Library/Caches/x", 6 * MiB, tenDays, false, FilterType::SkipSelfAndChildren},
        {"home-level Library copy", h + "/Library Backup", std::nullopt, tenDays, true,
         FilterType::SkipSelfAndChildren},
        {"home-level Library file", h + "/Library.old.tar", 6 * MiB, tenDays, false,
         FilterType::SkipSelfAndChildren},
        {"a Library deeper down", h + "/Documents/Library", std::nullopt, tenDays, true,
         FilterType::SkipSelf},
        {"lower-case library", h + "/library/a.bin", 6 * MiB, tenDays, false, FilterType::NoSkip},
        {"small new .zip file", h + "/a.zip", 1024, Date(now), false, FilterType::SkipChildren},
        {".zip folder", h + "/a.zip", std::nullopt, Date(now), true, FilterType::SkipChildren},
        {"upper-case .ZIP", h + "/a.ZIP", 1024, Date(now), false, FilterType::SkipSelf},
        {"folder", h + "/Documents", std::nullopt, Date(now - 900 * day), true, FilterType::SkipSelf},
        {"no path, large", std::nullopt, 6 * MiB, Date(now), false, FilterType::NoSkip},
        {"no directory flag, old", h + "/x", 1, Date(now - 40 * day), std::nullopt, FilterType::NoSkip},
    };
    for (const Case& c : cases) {
        // A case without a value leaves the field unset, as when the file system gave no answer. A
        // missing date counts as old, and a missing size does not count as large.
        URLResourceValues v;
        v.path = c.path;
        v.fileSize = c.size;
        v.contentModificationDate = c.date;
        v.isDirectory = c.isDirectory;
        EXPECT_EQ(S::largeAndOldFileFilter(v, Date(now)), c.verdict) << c.what;
    }
}

TEST_F(LargeAndOldFileServiceTest, WalkFindsLargeAndOldFilesAndPassesOverTheRest) {
    file("Downloads/installer.dmg", 150 * MiB, 2); // 0
    file("Downloads/old.iso", 120 * MiB, 400);     // 2 and 0
    file("Movies/trip.mov", 20 * MiB, 60);         // 3 and 1
    file("Movies/new.mov", 5 * MiB + 1, 1);        // 1
    file("Documents/exactly.bin", 5 * MiB, 1);     // nowhere
    file("Documents/tax.pdf", 2000, 700);          // 2
    file("Documents/notes.txt", 10, 40);           // 3
    file("Documents/today.txt", 10, 0.1);          // nowhere
    file("Documents/future.txt", 10, -30);         // nowhere
    file("Downloads/small.zip", 1024, 1);          // listed by the walk, no category
    file("Downloads/Old.ZIP", 1024, 90);           // 3, like any other file
    file("Library/Application Support/big.pak", 300 * MiB, 600);
    file("Library Backup/prefs.plist", 6 * MiB, 900);
    file("Library.old/cache.db", 10, 500);
    file(".docker/disk.img", 200 * MiB, 100);
    file("Downloads/.partial", 40 * MiB, 50);
    file("Applications/Tool.app/Contents/assets.pak", 60 * MiB, 700);
    file("Documents/Plugin.bundle/Contents/data.bin", 9 * MiB, 800);
    // A link is never followed: to a large file it is a small item, to a folder it is not entered.
    fs::create_symlink("../Downloads/installer.dmg", home / "Documents/installer-link");
    fs::create_directories(home / "Elsewhere");
    file("Elsewhere/big-behind-link.bin", 30 * MiB, 1);
    fs::create_directory_symlink(home / "Elsewhere", home / "Documents/folder-link");
    fs::remove(home / "Elsewhere/big-behind-link.bin");
    file("Elsewhere/old.txt", 10, 90);
    setAge(home / "Documents/installer-link", 0);
    setAge(home / "Documents/folder-link", 0);

    Reports r = scan();
    EXPECT_EQ(r.done, 1);
    EXPECT_TRUE(r.doneLast);
    using V = std::vector<std::string>;
    const auto got = listed();
    ASSERT_EQ(got.size(), 4u);
    // Rows keep the order of the walk, which goes by name: Documents, Downloads, Elsewhere,
    // Movies. That is why tax.pdf comes before old.iso in the third category.
    EXPECT_EQ(got[0], (V{"installer.dmg", "old.iso"}));
    EXPECT_EQ(got[1], (V{"new.mov", "trip.mov"}));
    EXPECT_EQ(got[2], (V{"tax.pdf", "old.iso"}));
    EXPECT_EQ(got[3], (V{"notes.txt", "Old.ZIP", "old.txt", "trip.mov"}));
    EXPECT_EQ(categories()[0].size, 270 * MiB);
    EXPECT_EQ(categories()[1].size, 25 * MiB + 1);
    EXPECT_EQ(categories()[2].size, 120 * MiB + 2000);
    for (const Category& c : categories())
        for (std::size_t i = 0; i < c.files.size(); ++i)
            EXPECT_EQ(c.files[i]->findex, static_cast<std::int64_t>(i)) << c.title;
    // The figures count a file listed twice once.
    EXPECT_EQ(S::totalSize(), 150 * MiB + 120 * MiB + 20 * MiB + 5 * MiB + 1 + 2000 + 10 + 10 + 1024);

    // Direct entries not hidden: Applications, Documents, Downloads, Elsewhere, Library,
    // Library Backup, Library.old, Movies.
    ASSERT_EQ(r.percents.size(), 9u);
    for (float p : r.percents)
        EXPECT_FLOAT_EQ(p, 1.0f / 9);
    // Every listed entry's bytes reach the progress line, the small ".zip" file's among them.
    const std::int64_t reported = std::accumulate(r.progress.begin(), r.progress.end(), std::int64_t{0},
                                                  [](std::int64_t a, const auto& p) { return a + p.second; });
    // The second 1024 is small.zip, which the walk lists even though no category takes it. A file
    // with two rows still reports its bytes once.
    EXPECT_EQ(reported, 150 * MiB + 120 * MiB + 20 * MiB + 5 * MiB + 1 + 2000 + 10 + 10 + 1024 + 1024);
}

// The libraries and documents of the common applications are theirs to keep whole: no file inside
// one is listed, be the package known by its extension or by the Contents/Info.plist or
// Contents/PkgInfo it holds; a large and old file beside them is.
TEST_F(LargeAndOldFileServiceTest, NoFileInsideAnApplicationsLibraryOrDocumentIsListed) {
    const char* inside[] = {
        "Pictures/iPhoto Library.photolibrary/Masters/2012/IMG_0001.JPG",
        "Movies/iMovie Library.imovielibrary/Trip/Original Media/clip.mov",
        "Movies/Edit.fcpbundle/Event/Original Media/take.mov",
        "Music/GarageBand/Song.band/Media/Audio Files/track.aif",
        "Music/Logic/Album.logicx/Alternatives/000/Project File",
        "Documents/Vault.sparsebundle/bands/1f",
        "Pictures/Aperture Library.aplibrary/Masters/shot.nef",
        "Documents/Report.pages/Data/figure.png",
        "Music/Plug-Ins/Sampler.vst/Contents/Resources/samples.bin",
        "Documents/Old Tool/Contents/Resources/data.bin",
    };
    // At 120 MiB and 500 days these files qualify by size and by age, so only the package rule can
    // keep them out.
    for (const char* rel : inside)
        file(rel, 120 * MiB, 500);
    // These two files make packages of Sampler.vst and Old Tool. Notes has a Contents folder with
    // neither file in it, so it stays an ordinary folder and its old draft is listed.
    file("Music/Plug-Ins/Sampler.vst/Contents/Info.plist", 100, 500);
    file("Documents/Old Tool/Contents/PkgInfo", 8, 500);
    file("Documents/Notes/Contents/draft.txt", 100, 500);
    file("Movies/render.mov", 120 * MiB, 500);
    scan();
    // A set, because render.mov is both large and old and so has two rows. The home path and its
    // slash are cut off to leave relative names.
    std::set<std::string> names;
    for (const Category& c : categories())
        for (const auto& f : c.files)
            names.insert(f->url.path().substr(home.string().size() + 1));
    EXPECT_EQ(names, (std::set<std::string>{"Documents/Notes/Contents/draft.txt", "Movies/render.mov"}));
}

TEST_F(LargeAndOldFileServiceTest, AZipFolderIsOneRowWithTheSizeOfWhatItHolds) {
    file("Downloads/Unpacked.zip/Contents/video.mp4", 7 * MiB, 10);
    file("Downloads/Unpacked.zip/Contents/old-readme.txt", 2048, 400);
    // Done after the files are made, since creating entries in a folder renews the folder's own
    // date.
    setAge(home / "Downloads/Unpacked.zip", 45);
    scan();
    const auto got = listed();
    // Never entered: the old file inside is not a row of its own.
    EXPECT_EQ(got[1], std::vector<std::string>{"Unpacked.zip"});
    EXPECT_EQ(got[3], std::vector<std::string>{"Unpacked.zip"});
    EXPECT_TRUE(got[2].empty());
    // The two files add up to just over 7 MiB, which puts the row in "Over 5 MB", while the
    // folder's own 45 days put it in the month category.
    EXPECT_EQ(categories()[1].files[0]->size, 7 * MiB + 2048);
    EXPECT_EQ(categories()[3].size, 7 * MiB + 2048);
    EXPECT_TRUE(categories()[3].files[0]->isFolder);
}

TEST_F(LargeAndOldFileServiceTest, RescanReplacesAndAnEmptyHomeFindsNothing) {
    file("a.bin", 10 * MiB, 1);
    scan();
    // If the second scan added to the first, there would be two rows and 20 MiB.
    scan();
    EXPECT_EQ(categories()[1].files.size(), 1u);
    EXPECT_EQ(categories()[1].size, 10 * MiB);

    fs::remove(home / "a.bin");
    Reports r = scan();
    // With no entries only the one extra step is left, so a single report carries the whole share.
    EXPECT_EQ(r.percents, std::vector<float>{1.0f});
    EXPECT_TRUE(r.progress.empty());
    EXPECT_EQ(r.done, 1);
    for (const Category& c : categories()) {
        EXPECT_TRUE(c.files.empty());
        EXPECT_EQ(c.size, 0);
    }
    EXPECT_EQ(categories()[0].title, "Over 100 MB");
}

TEST_F(LargeAndOldFileServiceTest, AHomeThatCannotBeListedGivesHalfAStepAndNothing) {
    fs::remove_all(home);
    Reports r = scan();
    // A home that cannot be read differs from an empty one, which reports 1.0. Done still comes,
    // so a screen waiting for the end is not left waiting.
    EXPECT_EQ(r.percents, std::vector<float>{0.5f});
    EXPECT_EQ(r.done, 1);
    for (const Category& c : categories())
        EXPECT_TRUE(c.files.empty());
}

TEST_F(LargeAndOldFileServiceTest, SampleHomeFillsAllFourCategoriesAndNothingPassedOver) {
    const SampleHome sample = SampleHome::make(root.path());
    scan();
    for (const Category& c : categories())
        EXPECT_FALSE(c.files.empty()) << c.title;
    const std::string h = FolderInfo::getUserHomeDirectory();
    for (const Category& c : categories()) {
        for (const auto& f : c.files) {
            const std::string p = f->url.path();
            SCOPED_TRACE(p);
            // This pattern also catches names that only begin with Library, such as a copy of the
            // folder next to it.
            EXPECT_EQ(p.find(h + "/Library"), std::string::npos);
            EXPECT_EQ(p.find("/."), std::string::npos);
            EXPECT_EQ(p.find(".app/"), std::string::npos);
            EXPECT_EQ(p.find(".bundle/"), std::string::npos);
            EXPECT_EQ(p.find(".photoslibrary/"), std::string::npos);
        }
    }
    // The over-100 MiB bucket holds the installer, sparse on disk but large by its length.
    bool installer = false;
    for (const auto& f : categories()[0].files)
        installer = installer || f->name == "macOS Sonoma Installer.dmg";
    EXPECT_TRUE(installer);
}

TEST_F(LargeAndOldFileServiceTest, FiguresCountAFileListedTwiceOnce) {
    file("both.iso", 120 * MiB, 400);
    file("large.bin", 10 * MiB, 1);
    file("old.txt", 100, 90);
    scan();
    // The ticks below go by position. These two checks make sure that row 0 in categories 0 and 2
    // is both.iso and nothing else.
    ASSERT_EQ(categories()[0].files.size(), 1u);
    ASSERT_EQ(categories()[2].files.size(), 1u);
    EXPECT_EQ(S::totalSize(), 120 * MiB + 10 * MiB + 100);
    EXPECT_EQ(S::calculateSizeAndNumber(), (std::pair<std::int64_t, std::int64_t>{0, 0}));

    struct Tick {
        int category;
        std::int64_t file;
    };
    struct Case {
        const char* what;
        std::vector<Tick> ticks;
        std::pair<std::int64_t, std::int64_t> figures;
    };
    // Ticking both.iso in both categories still counts 120 MiB and one file. With all four rows
    // ticked the sum is 120 MiB + 10 MiB + 100 bytes for three files.
    const Case cases[] = {
        {"one copy", {{0, 0}}, {120 * MiB, 1}},
        {"both copies", {{0, 0}, {2, 0}}, {120 * MiB, 1}},
        {"both copies and another file", {{0, 0}, {2, 0}, {1, 0}}, {130 * MiB, 2}},
        {"every file", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {130 * MiB + 100, 3}},
    };
    for (const Case& c : cases) {
        // The table keeps its ticks from one case to the next, so each category is cleared as a
        // whole first.
        for (std::size_t ci = 0; ci < categories().size(); ++ci)
            AppModuleService::updateState(0, S::moduleIndex, static_cast<std::int64_t>(ci), -1, std::nullopt);
        for (const Tick& t : c.ticks)
            AppModuleService::updateState(1, S::moduleIndex, t.category, t.file, std::nullopt);
        EXPECT_EQ(S::calculateSizeAndNumber(), c.figures) << c.what;
    }
}

TEST_F(LargeAndOldFileServiceTest, CleanOfTickedRowsRemovesEachFileOnceAndEveryRowOfIt) {
    const fs::path both = file("Downloads/both.iso", 120 * MiB, 400); // 0 and 2, ticked in both
    const fs::path big = file("Movies/big-old.mov", 20 * MiB, 60);    // 1 and 3, ticked in 1 only
    const fs::path large = file("Movies/large.mov", 8 * MiB, 1);      // 1
    const fs::path old = file("Documents/old.txt", 100, 90);          // 3, left
    const fs::path keep = file("Downloads/keep.dmg", 150 * MiB, 1);   // 0, left
    scan();
    // Fixes the order before rows are ticked by number.
    ASSERT_EQ(listed()[1], (std::vector<std::string>{"big-old.mov", "large.mov"}));
    AppModuleService::updateState(1, S::moduleIndex, 0, 0, std::nullopt); // both.iso, one copy
    AppModuleService::updateState(1, S::moduleIndex, 2, 0, std::nullopt); // both.iso, the other
    // The whole "Over 5 MB" category: the age copy of big-old.mov keeps its state.
    AppModuleService::updateState(1, S::moduleIndex, 1, -1, std::nullopt);
    ASSERT_EQ(categories()[3].files[1]->name, "big-old.mov");
    EXPECT_EQ(categories()[3].files[1]->checked, 0);
    // Four rows are ticked but only three files: 120 + 20 + 8 MiB, with both.iso counted once.
    EXPECT_EQ(S::calculateSizeAndNumber(), (std::pair<std::int64_t, std::int64_t>{148 * MiB, 3}));

    cleansupport::ScriptedWarden warden(
        [](std::size_t, const std::vector<std::string>&) { return cleansupport::Answer{}; });
    auto screen = std::make_shared<cleansupport::RecordingScreen>();
    S::cleanModule(screen);
    ASSERT_TRUE(MainQueue::drainUntil([&] { return screen->ended(); }));
    // Takes in whatever is still queued after the end, so that a second done would be seen in the
    // count below.
    MainQueue::drain();

    EXPECT_FALSE(fs::exists(both));
    EXPECT_FALSE(fs::exists(big));
    EXPECT_FALSE(fs::exists(large));
    EXPECT_TRUE(fs::exists(old));
    EXPECT_TRUE(fs::exists(keep));
    // The clean removed these files without handing anything to the warden.
    EXPECT_TRUE(warden.lists().empty());
    ASSERT_EQ(screen->dones.size(), 1u);
    EXPECT_TRUE(screen->dones[0].result);
    EXPECT_EQ(screen->dones[0].number, 3);
    EXPECT_EQ(screen->dones[0].size, 148 * MiB);

    // No row names a removed file any more, the unticked copy of big-old.mov included.
    using V = std::vector<std::string>;
    // Removing a file takes out all its rows, ticked or not. That is why "Older than a month"
    // loses big-old.mov, and old.txt moves up to position 0.
    EXPECT_EQ(listed(), (std::vector<V>{{"keep.dmg"}, {}, {}, {"old.txt"}}));
    EXPECT_EQ(categories()[0].size, 150 * MiB);
    EXPECT_EQ(categories()[3].size, 100);
    EXPECT_EQ(categories()[3].files[0]->findex, 0);
    EXPECT_EQ(S::totalSize(), 150 * MiB + 100);
}

// After the scan the user replaces budget.xlsx by a new file of the same size and copies the old
// one's date onto it; the file system often hands it the freed inode number. The clean leaves it
// and frees nothing for it.
TEST_F(LargeAndOldFileServiceTest, AFileMadeAgainWithTheSameSizeAndDateIsLeft) {
    const fs::path budget = file("Documents/budget.xlsx", 6 * MiB, 3 * 365);
    // The same size and age as the budget but left untouched, so its removal shows that the clean
    // did run and that only the remade file was held back.
    const fs::path other = file("Documents/other.xlsx", 6 * MiB, 3 * 365);
    scan();
    tickEverywhere("budget.xlsx");
    tickEverywhere("other.xlsx");

    struct stat old {};
    // Read before the file is made again, because its dates are needed for the new one.
    ASSERT_EQ(::stat(budget.c_str(), &old), 0);
    const bool reused = remakeItem(budget, [&](const fs::path& p) {
        std::ofstream(p) << "the new budget";
        fs::resize_file(p, 6 * MiB);
        // The dates are copied down to the nanosecond, so neither size nor date can tell the new
        // file from the listed one.
        const struct timespec times[2] = {old.st_atim, old.st_mtim};
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    });
    // The file system decides whether the inode number is used again, so this is noted with the
    // result and not asserted. The checks hold either way.
    RecordProperty("tookTheListedInode", reused ? "yes" : "no");
    // Collects both listings of the budget, one by size and one by age.
    std::vector<std::shared_ptr<FolderInfo>> rows;
    for (const Category& c : categories())
        for (const auto& f : c.files)
            if (f->name == "budget.xlsx") rows.push_back(f);
    keepOnlyTheListedBirth(rows, budget);

    auto screen = std::make_shared<cleansupport::RecordingScreen>();
    S::cleanModule(screen);
    ASSERT_TRUE(MainQueue::drainUntil([&] { return screen->ended(); }));
    MainQueue::drain();

    ASSERT_TRUE(fs::exists(budget)) << (reused ? "the new file took the listed inode" : "");
    EXPECT_FALSE(fs::exists(other));
    const std::string text = URL::fileURLWithPath(budget.string(), false).absoluteString();
    ASSERT_EQ(screen->dones.size(), 1u);
    // The file was ticked in two categories but is reported once.
    EXPECT_EQ(screen->dones[0].errorFiles, std::vector<std::string>{text});
    EXPECT_EQ(screen->dones[0].number, 1);
    EXPECT_EQ(screen->dones[0].size, 6 * MiB);
    EXPECT_EQ(screen->changes, std::vector<std::vector<std::string>>{{text}});
}

// The user saved a new 42-byte budget under the name of the old 6 MB one after the scan: the clean
// leaves the new file and both rows of the name, and says the item changed since the scan rather
// than counting 6 MB freed.
TEST_F(LargeAndOldFileServiceTest, AFileReplacedSinceTheScanIsLeftAndSaidToHaveChanged) {
    const fs::path budget = file("Documents/budget.xlsx", 6 * MiB, 3 * 365);
    const fs::path other = file("Documents/other.xlsx", 6 * MiB, 3 * 365);
    scan();
    // At 6 MiB and three years the budget is in categories 1 and 2, and ahead of other.xlsx by
    // name.
    ASSERT_EQ(rowsNamed("budget.xlsx"), (std::vector<std::int64_t>{-1, 0, 0, -1}));
    tickEverywhere("budget.xlsx");
    tickEverywhere("other.xlsx");

    // Written beside the old file and then renamed over it, the way many programs save. The path
    // stays the same while the file behind it is a different one.
    const fs::path saved = home / "Documents/budget.xlsx.sb-new";
    std::ofstream(saved) << std::string(42, 'b');
    fs::rename(saved, budget);

    auto screen = std::make_shared<cleansupport::RecordingScreen>();
    S::cleanModule(screen);
    ASSERT_TRUE(MainQueue::drainUntil([&] { return screen->ended(); }));
    MainQueue::drain();

    ASSERT_TRUE(fs::exists(budget));
    EXPECT_EQ(fs::file_size(budget), 42u);
    EXPECT_FALSE(fs::exists(other));
    const std::string text = URL::fileURLWithPath(budget.string(), false).absoluteString();
    ASSERT_EQ(screen->dones.size(), 1u);
    // One item left behind makes the whole result false, although other.xlsx was removed and its 6
    // MiB are counted.
    EXPECT_FALSE(screen->dones[0].result);
    EXPECT_EQ(screen->dones[0].errorFiles, std::vector<std::string>{text});
    EXPECT_EQ(screen->dones[0].number, 1);
    EXPECT_EQ(screen->dones[0].size, 6 * MiB);
    EXPECT_EQ(screen->changes, std::vector<std::vector<std::string>>{{text}});
    // Both rows of the budget keep their places because the file was not removed, while other.xlsx
    // has gone from both categories.
    EXPECT_EQ(rowsNamed("budget.xlsx"), (std::vector<std::int64_t>{-1, 0, 0, -1}));
    EXPECT_EQ(rowsNamed("other.xlsx"), (std::vector<std::int64_t>{-1, -1, -1, -1}));
}
