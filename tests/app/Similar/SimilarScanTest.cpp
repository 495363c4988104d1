/*
 * Writes generated pictures into a temporary home, runs the look-alike scan over a folder there
 * and checks the groups, progress texts, steps and sizes it reports. The scan speaks through
 * callbacks and leaves its groups in the module table held by AppModuleService, so the fixture's
 * scan() sets the folder, starts the scan, drains the main queue until the done callback has run
 * and then gathers both sides into one ScanRun. Folder, threshold, language bundle and group list
 * outlive a test, so the fixture saves them before it and puts them back after it. Two tests start
 * no scan and call the totals and the picture check directly.
 */
#include "app/Similar/SimilarService.hpp"

#include "app/AppModuleService.hpp"
#include "app/SwitchLanguageService.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/ItemStamp.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/support/BindMount.hpp"
#include "tests/support/MountNamespace.hpp"
#include "tests/support/GeneratedPhoto.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using S = SimilarService;

// What one scan reported and left behind. The entries of progress and sizes come from the same
// callback, so equal indexes belong together; groups and categories run in parallel in the same
// way.
struct ScanRun {
    std::vector<std::string> progress;
    std::vector<std::int64_t> sizes;
    std::vector<float> percents;
    int done = 0;
    std::vector<std::vector<std::string>> groups; // the file names of each published group's rows
    // Copies of the categories, but their rows are shared pointers, so the row objects are the
    // ones the module table holds.
    std::vector<Category> categories;
};

class SimilarScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs what an earlier test left queued before anything is saved, so that a late block
        // cannot change the state under this test.
        MainQueue::drain();
        static const auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
        ASSERT_TRUE(bundle);
        Bundle::setMain(*bundle);
        saved_ = AppModuleService::appModules()[S::moduleIndex].categories;
        savedLanguage_ = SwitchLanguageService::bundle;
        // The tests compare English texts such as "No File", so a language chosen by an earlier
        // test must not be in force.
        SwitchLanguageService::bundle.reset();
        savedThreshold_ = S::threshold.load();
        savedPath_ = S::path();
    }
    void TearDown() override {
        AppModuleService::appModules()[S::moduleIndex].categories = saved_;
        SwitchLanguageService::bundle = savedLanguage_;
        S::threshold = savedThreshold_;
        S::setPath(savedPath_);
    }

    // Runs one scan to its end and returns what it reported. The folder travels through the shared
    // path, since S::scan takes none, so a second call replaces both the path and the published
    // groups.
    ScanRun scan(const fs::path& folder) {
        S::setPath(folder.string());
        ScanRun run;
        // The callbacks write into the local run by reference, which is why this function waits
        // for the done callback before it returns.
        S::scan(
            [&](const std::string& text, std::int64_t size) {
                run.progress.push_back(text);
                run.sizes.push_back(size);
            },
            [&](float f) { run.percents.push_back(f); }, [&] { ++run.done; });
        EXPECT_TRUE(MainQueue::drainUntil([&] { return run.done > 0; }, std::chrono::seconds(30)));
        // Drains once more after the first done, so a progress text or a second done still in the
        // queue is recorded too; that gives the check for exactly one done its meaning.
        MainQueue::drain();
        run.categories =
            AppModuleService::appModules()[S::moduleIndex].categories.value_or(std::vector<Category>{});
        for (const Category& c : run.categories) {
            // One entry for each category, the placeholder included: a scan that found nothing
            // alike still has one group here, so tests for that case look at the title.
            std::vector<std::string>& names = run.groups.emplace_back();
            for (const auto& row : c.files)
                names.push_back(row->url.lastPathComponent());
        }
        return run;
    }

    // Writes the bytes as given, whatever the name promises, which lets tests make false or broken
    // pictures. A failed ASSERT in here leaves only this helper; the test itself goes on.
    void photo(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(GeneratedPhoto::write(path.string(), bytes));
    }

    TempRoot root;

private:
    // Optional like the module's own list, so that a list never set is put back as unset and not
    // as empty.
    std::optional<std::vector<Category>> saved_;
    std::optional<Bundle> savedLanguage_;
    // Matters only when SetUp stops at its bundle check: TearDown runs even then and stores this
    // value.
    std::int64_t savedThreshold_ = 3;
    std::string savedPath_;
};

} // namespace

TEST_F(SimilarScanTest, LookalikesBecomeOneGroupAndEverythingElseIsLeftOut) {
    const fs::path desk = root.home() / "Desktop";
    // The first argument picks the shot: 31 gives the same beach at every size, 77 a different
    // picture.
    const GeneratedPhoto beach = GeneratedPhoto::render(31, 640, 480);
    photo(desk / "beach.jpg", beach.jpeg(90));
    photo(desk / "beach small.jpg", GeneratedPhoto::render(31, 320, 240).jpeg(90));
    photo(desk / "trip/beach-q40.jpg", beach.jpeg(40));
    photo(desk / "trip/deeper/beach bright.png", GeneratedPhoto::render(31, 640, 480, 8).png());
    // PNG bytes under a .jpg name still join the group, so the name only admits a file and its
    // bytes are what is compared.
    photo(desk / "trip/beach as png.jpg", beach.png());
    photo(desk / "photo.JPG.txt", beach.jpeg(80)); // the name test looks for ".JPG" anywhere
    // Left out by their names, their place, or what they hold.
    photo(desk / "forest.jpg", GeneratedPhoto::render(77, 640, 480).jpeg(90));
    // This and the next files hold the very bytes of the accepted beach.jpg, so nothing but the
    // name or the place can keep them out.
    photo(desk / "holiday.Jpg", beach.jpeg(90));
    photo(desk / "x.apple.jpg", beach.jpeg(90));
    photo(desk / "Applications/beach.jpg", beach.jpeg(90));
    photo(desk / ".hidden.jpg", beach.jpeg(90));
    photo(desk / "trip/.secret/beach.jpg", beach.jpeg(90));
    // A package is never walked, at the top or below it: photo libraries and any folder that is a
    // bundle by its Contents/Info.plist or Contents/PkgInfo.
    photo(desk / "Album.photoslibrary/beach.jpg", beach.jpeg(90));
    photo(desk / "trip/Old.photoslibrary/beach.jpg", beach.jpeg(90));
    photo(desk / "iPhoto Library.photolibrary/Masters/beach.jpg", beach.jpeg(90));
    photo(desk / "Aperture Library.aplibrary/Masters/beach.jpg", beach.jpeg(90));
    // The folder's name carries no package ending; the file inside Contents is the only thing that
    // marks it.
    photo(desk / "Viewer/Contents/Info.plist", "<plist/>");
    photo(desk / "Viewer/Contents/Resources/beach.jpg", beach.jpeg(90));
    photo(desk / "trip/Old Viewer/Contents/PkgInfo", "APPL????");
    photo(desk / "trip/Old Viewer/Contents/Resources/beach.jpg", beach.jpeg(90));
    photo(desk / "notes.jpg", "not a picture");
    photo(desk / "empty.png", "");
    photo(desk / "cut.jpg", beach.jpeg(90).substr(0, 2000));
    // Opening a pipe that has no writer blocks, so a scan that tried to read it would run into the
    // 30 second limit.
    ASSERT_EQ(::mkfifo((desk / "pipe.jpg").c_str(), 0600), 0);
    // Following this link would list the photos of trip a second time.
    fs::create_directory_symlink(desk / "trip", desk / "link.jpg");

    const ScanRun run = scan(desk);
    ASSERT_EQ(run.done, 1);
    ASSERT_EQ(run.groups.size(), 1u);
    // Kept as a vector and not a set, so a second "beach.jpg" from one of the excluded folders
    // would show up as an extra row.
    std::vector<std::string> rows = run.groups[0];
    std::sort(rows.begin(), rows.end());
    // Byte order puts the space before "-" and "-" before ".", hence "beach small.jpg",
    // "beach-q40.jpg", "beach.jpg".
    EXPECT_EQ(rows, (std::vector<std::string>{"beach as png.jpg", "beach bright.png", "beach small.jpg",
                                              "beach-q40.jpg", "beach.jpg", "photo.JPG.txt"}));
    const Category& group = run.categories[0];
    EXPECT_EQ(group.description, "6 Item Files");
    EXPECT_EQ(group.finder, 0);
    // The first row is left out of a group's size: of these six rows, the last five are added.
    // With a single group the final size reported is the same sum.
    std::int64_t rest = 0;
    for (std::size_t i = 0; i < group.files.size(); ++i) {
        EXPECT_EQ(group.files[i]->findex, static_cast<std::int64_t>(i));
        EXPECT_EQ(group.files[i]->checked, 0);
        EXPECT_GT(group.files[i]->size, 0);
        if (i > 0) rest += group.files[i]->size;
    }
    EXPECT_EQ(group.size, rest);
    EXPECT_EQ(run.progress.back(), "Scan Done");
    EXPECT_EQ(run.sizes.back(), rest);
}

// Choosing Pictures offers nothing of the Photos library in it, its originals beside their own
// previews least of all; the library picked as the scan folder is opened.
TEST_F(SimilarScanTest, APhotoLibraryInTheScanFolderIsOneEntryAndOpensOnlyWhenPicked) {
    const fs::path pictures = root.home() / "Pictures";
    const fs::path library = pictures / "Photos Library.photoslibrary";
    const GeneratedPhoto shot = GeneratedPhoto::render(31, 640, 480);
    photo(library / "originals/A/IMG_0001.jpg", shot.jpeg(90));
    photo(library / "resources/derivatives/A/IMG_0001_preview.jpg",
          GeneratedPhoto::render(31, 320, 240).jpeg(80));
    photo(pictures / "forest.jpg", GeneratedPhoto::render(77, 640, 480).jpeg(90));

    // The two alike photos lie inside the library and only the forest lies outside, so a walk into
    // the library would give a group in place of the placeholder.
    const ScanRun around = scan(pictures);
    ASSERT_EQ(around.categories.size(), 1u);
    EXPECT_EQ(around.categories[0].title, "No File") << "nothing alike outside the library";

    const ScanRun inside = scan(library);
    ASSERT_EQ(inside.groups.size(), 1u);
    std::vector<std::string> rows = inside.groups[0];
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"IMG_0001.jpg", "IMG_0001_preview.jpg"}));
}

// Checks that progress counts the entries of the scan folder itself: "folder" is one step although
// it holds two photos.
TEST_F(SimilarScanTest, EveryTopLevelEntryStepsAndTheStepsEndAtTheScale) {
    const fs::path desk = root.home() / "Desktop";
    for (int i = 0; i < 5; ++i)
        photo(desk / ("p" + std::to_string(i) + ".jpg"), GeneratedPhoto::render(40 + i, 120, 90).jpeg(85));
    photo(desk / "folder/a.jpg", GeneratedPhoto::render(50, 120, 90).jpeg(85));
    photo(desk / "folder/b.jpg", GeneratedPhoto::render(51, 120, 90).jpeg(85));
    const ScanRun run = scan(desk);
    // Six entries: each its URL text and a step of 1/8, then "Analyzing Data" and one step more.
    ASSERT_EQ(run.percents.size(), 7u);
    for (float p : run.percents)
        EXPECT_FLOAT_EQ(p, 1.0f / 8);
    // Seven steps of 1/8 make 7/8, and percentScale(6) has to agree, because the screen divides by
    // it to end at 100%.
    EXPECT_FLOAT_EQ(std::accumulate(run.percents.begin(), run.percents.end(), 0.0f), S::percentScale(6));
    ASSERT_EQ(run.progress.size(), 9u);
    // The entries come in name order, so "folder" stands before "p0.jpg".
    EXPECT_EQ(run.progress[0], URL::fileURLWithPath((desk / "folder").string(), true).absoluteString());
    EXPECT_EQ(run.progress[6], "Analyzing Data");
    EXPECT_EQ(run.progress[7], "Organize Data");
    EXPECT_EQ(run.progress[8], "Scan Done");
    // Nothing alike: the placeholder alone.
    ASSERT_EQ(run.categories.size(), 1u);
    EXPECT_EQ(run.categories[0].title, "No File");
    ASSERT_EQ(run.categories[0].files.size(), 1u);
    EXPECT_EQ(run.categories[0].files[0]->name, "Not the same file");
    EXPECT_EQ(run.sizes.back(), 0);
}

TEST_F(SimilarScanTest, AFolderThatCannotBeListedEndsWithThePlaceholder) {
    const ScanRun run = scan(root.home() / "Nowhere");
    EXPECT_EQ(run.done, 1);
    // No entries leave one step of 1/2, in line with six entries giving 1/8: one over the number
    // of entries plus two.
    EXPECT_EQ(run.percents, (std::vector<float>{0.5f}));
    EXPECT_EQ(run.progress, (std::vector<std::string>{"Analyzing Data", "Organize Data", "Scan Done"}));
    ASSERT_EQ(run.categories.size(), 1u);
    EXPECT_EQ(run.categories[0].title, "No File");
}

TEST_F(SimilarScanTest, TheThresholdDecidesHowFarALookalikeMayBe) {
    const fs::path desk = root.home() / "Desktop";
    photo(desk / "a.jpg", GeneratedPhoto::render(60, 400, 300).jpeg(90));
    // The same picture as a.jpg, so the two are at distance 0 and group even at the strictest
    // threshold; c.jpg is another shot.
    photo(desk / "b.jpg", GeneratedPhoto::render(60, 400, 300).jpeg(90));
    photo(desk / "c.jpg", GeneratedPhoto::render(61, 400, 300).jpeg(90));
    S::threshold = 0;
    // Alone in its group, c.jpg is not published at all. The rows are compared unsorted here, so
    // their order counts.
    EXPECT_EQ(scan(desk).groups, (std::vector<std::vector<std::string>>{{"a.jpg", "b.jpg"}}));
    // Everything is within 64 bits of everything.
    S::threshold = 64;
    EXPECT_EQ(scan(desk).groups, (std::vector<std::vector<std::string>>{{"a.jpg", "b.jpg", "c.jpg"}}));
}

TEST_F(SimilarScanTest, APhotoInTwoGroupsCountsOnceInTheTotals) {
    // Builds a row by hand with no photo on disk. Each call makes a new object, so the totals can
    // recognise a repeated photo only by its path or URL, not by its pointer.
    auto row = [](const std::string& path, std::int64_t size, int checked) {
        auto r = std::make_shared<FolderInfo>(0, path, ImageHandle(), size, ColorState(), false, Date::now(),
                                              URL::fileURLWithPath(path, false));
        r->checked = checked;
        return r;
    };
    Category first, second;
    first.files = {row("/p/a.jpg", 100, 0), row("/p/b.jpg", 20, 1)};
    second.files = {row("/p/b.jpg", 20, 1), row("/p/c.jpg", 3, 1), row("/p/a.jpg", 100, 0)};
    // The value -1 is the mixed state: each group holds both ticked and unticked rows.
    first.state = second.state = -1;
    AppModuleService::appModules()[S::moduleIndex].categories = std::vector<Category>{first, second};
    // b once (it heads the second group but is a later row of the first), c, a once.
    EXPECT_EQ(S::totalSize(), 123);
    // Ticked rows only: b (20) and c (3) make 23 in 2 photos, although b is ticked in both groups.
    EXPECT_EQ(S::calculateSizeAndNumber(), (std::pair<std::int64_t, std::int64_t>{23, 2}));
}

// A clean leaves a photo saved anew under its name since the scan.
TEST_F(SimilarScanTest, AGroupsRowsKnowThePhotosTheyWereListedFor) {
    const fs::path desk = root.home() / "Desktop";
    const GeneratedPhoto beach = GeneratedPhoto::render(31, 640, 480);
    photo(desk / "beach.jpg", beach.jpeg(90));
    photo(desk / "beach copy.jpg", beach.jpeg(60));
    const ScanRun run = scan(desk);
    ASSERT_EQ(run.categories.size(), 1u);
    const auto& rows = run.categories[0].files;
    ASSERT_EQ(rows.size(), 2u);
    const FileManager& fm = FileManager::defaultManager();
    for (const auto& row : rows) {
        EXPECT_EQ(row->stamp().type, ItemStamp::Type::regular);
        // False means no error: the item at the path is still the one the stamp was taken from.
        EXPECT_FALSE(fm.checkListedItem(row->url.path(), row->stamp()));
    }
    const fs::path saved = rows[1]->url.path();
    // Removed first, so that the path then names a new file rather than the old one rewritten.
    fs::remove(saved);
    photo(saved, beach.jpeg(30));
    EXPECT_FALSE(fm.checkListedItem(rows[0]->url.path(), rows[0]->stamp()));
    EXPECT_EQ(fm.checkListedItem(saved.string(), rows[1]->stamp()), ItemStamp::changed());
}

TEST_F(SimilarScanTest, OnlyRegularFilesWithAPhotoNameArePictures) {
    const fs::path desk = root.home() / "Desktop";
    struct Case {
        const char* name;
        bool picture;
    };
    // Endings match in all small or all capital letters; the mixed "a.Jpg" does not.
    const Case cases[] = {{"a.jpg", true},         {"a.JPEG", true}, {"a.png", true},  {"a.PNG", true},
                          {"photo.JPG.txt", true}, {"a.Jpg", false}, {"a.gif", false}, {"a.jpe", false}};
    for (const Case& c : cases) {
        // One letter is enough content, since this check does not open the picture; telling real
        // pictures apart is left to the scan.
        photo(desk / c.name, "x");
        EXPECT_EQ(S::checkPicture(URL::fileURLWithPath((desk / c.name).string(), false)), c.picture)
            << c.name;
    }
    fs::create_directories(desk / "folder.jpg");
    EXPECT_FALSE(S::checkPicture(URL::fileURLWithPath((desk / "folder.jpg").string(), true)));
    EXPECT_FALSE(S::checkPicture(URL::fileURLWithPath((desk / "gone.jpg").string(), false)));
}

TEST_F(SimilarScanTest, TheSampleHomesPicturesFallIntoTheirGroups) {
    SampleHome::make(root.path());
    const ScanRun run = scan(FolderInfo::getUserHomeDirectory() + "/Pictures");
    std::vector<std::vector<std::string>> groups;
    // Rows are sorted within each group and then the groups among themselves, so the comparison
    // depends on neither order.
    for (std::vector<std::string> rows : run.groups) {
        std::sort(rows.begin(), rows.end());
        groups.push_back(rows);
    }
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{
                          {"Beach (recompressed).jpg", "Beach brighter.jpg", "Beach cropped.jpg",
                           "Beach small.jpg", "Beach.jpg"},
                          {"Harbour thumb.jpg", "Harbour.jpg"},
                          {"Mountain copy.jpg", "Mountain.jpg", "Mountain.png"},
                      }));
}

// A folder mounted a second time in the scan folder shows its photos again under other names: the
// walk leaves it out and the console says so, so no photo is offered as a look-alike of itself. A
// photo mounted over another name is one photo under one name, taken once.
TEST_F(SimilarScanTest, APhotoSeenAgainThroughASecondMountIsNoLookalikeOfItself) {
    if (!mountnamespace::enter()) return;
    struct Case {
        const char* what;
        const char* source; // below the case's folder
        const char* target;
        bool toldOf; // the console names the target as left out
    };
    const Case cases[] = {
        {"a folder mounted inside another", "Photos", "Backup/Photos", true},
        {"a folder mounted at the top", "Photos", "Mirror", true},
        {"a photo mounted over another name", "Photos/beach.jpg", "Backup/beach copy.jpg", false},
    };
    const GeneratedPhoto beach = GeneratedPhoto::render(31, 640, 480);
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a desktop of its own, Desktop1 to Desktop3, so files and mounts of one
        // case cannot reach the next. The console names paths without the temporary root, so this
        // text serves for both.
        const std::string mac = "/Users/u/Desktop" + std::to_string(++n);
        const fs::path desk = root / mac;
        photo(desk / "Photos/beach.jpg", beach.jpeg(90));
        photo(desk / "Photos/forest.jpg", GeneratedPhoto::render(77, 640, 480).jpeg(90));
        // The two forests are a true pair and must be found in every case; the beach exists once,
        // so any beach name in a group came through the second mount.
        photo(desk / "Backup/forest small.jpg", GeneratedPhoto::render(77, 320, 240).jpeg(90));
        const fs::path target = desk / c.target;
        // A bind mount needs a target of the source's kind that already exists: an empty file for
        // a photo, a folder for a folder.
        if (std::string(c.source).ends_with(".jpg"))
            photo(target, "");
        else
            fs::create_directories(target);
        BindMount mount(desk / c.source, target);
        if (!mount.failure().empty()) GTEST_SKIP() << mount.failure();

        testing::internal::CaptureStdout();
        const ScanRun run = scan(desk);
        const std::string console = testing::internal::GetCapturedStdout();
        std::set<std::string> rows;
        for (const auto& group : run.groups)
            rows.insert(group.begin(), group.end());
        EXPECT_EQ(rows, (std::set<std::string>{"forest small.jpg", "forest.jpg"})) << c.what;
        // In the first case this reads "/Users/u/Desktop1/Backup/Photos: it is another mount". For
        // the photo mounted over a name, the line must be absent.
        const std::string told = mac + "/" + c.target + ": it is another mount";
        EXPECT_EQ(console.find(told) != std::string::npos, c.toldOf) << c.what << "\n" << console;
    }
}
