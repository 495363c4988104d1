/*
 * Runs the junk scan over files made in a temporary root and checks both its results and its
 * reports. Each test sets module().categories, calls scan() and reads the same categories back,
 * because the scan writes what it finds into them. scan() starts the work on the global queue and
 * drains the main queue until done arrives, so the checks after it see the finished state. The
 * percents gather in a shared vector, and their sum comes to 1 for each known category.
 */
#include "app/Clutter/ApplicationJunkService.hpp"

#include "app/AppModuleService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/app/ModuleTableTest.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <set>

namespace {

Category category(std::string type, std::string url) {
    Category c;
    // The title is copied before type is moved from on the next line; swapped, the title could
    // come out empty.
    c.title = type;
    c.type = std::move(type);
    c.url = FolderUrl(std::move(url));
    return c;
}

class ApplicationJunkServiceTest : public ModuleTableTest {
protected:
    ApplicationJunkServiceTest() : ModuleTableTest(ApplicationJunkService::moduleIndex) {}

    // The scan as the screens start it: on the global queue, its reports drained here.
    void scan() {
        // The callbacks hold shared pointers through local copies, so [=] does not capture this
        // and a report that arrives late still writes to live memory.
        auto done = std::make_shared<std::atomic<int>>(0);
        auto percents = percents_;
        auto afterDone = afterDone_;
        DispatchQueue::global().async([=] {
            // done is 0 until it has been reported and 1 afterwards, so a report that comes too
            // late adds 1 to afterDone and one in time adds 0.
            ApplicationJunkService::scan([=](const std::string&, std::int64_t) { *afterDone += *done; },
                                         [=](float p) {
                                             percents->push_back(p);
                                             *afterDone += *done;
                                         },
                                         [=] { *done += 1; });
        });
        // A timeout fails the test but returns only from scan(), so the caller's checks still run.
        ASSERT_TRUE(MainQueue::drainUntil([&] { return *done > 0; }, std::chrono::seconds(30)));
        // Delivers whatever is queued behind done; otherwise a late percent or a second done would
        // go unnoticed.
        MainQueue::drain();
        EXPECT_EQ(*done, 1);
    }
    float percentSum() const { return std::accumulate(percents_->begin(), percents_->end(), 0.0f); }

    TempRoot root;
    std::shared_ptr<std::vector<float>> percents_ = std::make_shared<std::vector<float>>();
    std::shared_ptr<std::atomic<int>> afterDone_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace

TEST_F(ApplicationJunkServiceTest, CategoriesAreScannedByExactType) {
    root.writeFile("/Applications/Editor.app/Contents/Resources/xx_Unused.lproj/a.strings", 10);
    root.writeFile("/Applications/Editor.app/Contents/Resources/tlh.lproj/a.strings", 12);
    auto keep = std::make_shared<FolderInfo>(0, "kept");
    // A known type whose folder is not created, two near misses (lower case, trailing space) and a
    // known type whose url points elsewhere.
    std::vector<Category> table{category("Mail", "file:///nowhere/Mail/"), category("mail", "file:///x/"),
                                category("Localization ", "file:///x/"),
                                category("Localization", "file:///Somewhere/Else/")};
    // Contents set beforehand must survive, which shows that an unknown type is left alone and not
    // emptied.
    table[1].files = {keep};
    table[1].size = 7;
    module().categories = table;
    scan();
    const auto& scanned = *module().categories;
    ASSERT_EQ(scanned.size(), 4u);
    EXPECT_TRUE(scanned[0].files.empty());
    ASSERT_EQ(scanned[1].files.size(), 1u);
    EXPECT_EQ(scanned[1].files[0], keep);
    EXPECT_EQ(scanned[1].size, 7);
    EXPECT_TRUE(scanned[2].files.empty());
    // The applications folder is scanned whatever the category names.
    ASSERT_EQ(scanned[3].files.size(), 1u);
    EXPECT_EQ(scanned[3].files[0]->url.lastPathComponent(), "Editor.app");
    // Only the 12 in tlh.lproj counts; with the 10 in xx_Unused.lproj it would be 22.
    EXPECT_EQ(scanned[3].size, 12);
    // Two known categories, each a whole; nothing reported after done.
    EXPECT_NEAR(percentSum(), 2.0f, 1e-4);
    EXPECT_EQ(*afterDone_, 0);
}

TEST_F(ApplicationJunkServiceTest, NoCategoriesStillEndsWithDone) {
    module().categories = std::nullopt;
    scan();
    // The missing list must not turn into an empty one.
    EXPECT_FALSE(module().categories.has_value());
    EXPECT_TRUE(percents_->empty());
}

TEST_F(ApplicationJunkServiceTest, SampleHomeShowsEachKindOfClutter) {
    const SampleHome sample = SampleHome::make(root.path());
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    ASSERT_TRUE(bundle);
    auto path = bundle->pathForResource("TidvelModules", "plist");
    ASSERT_TRUE(path);
    std::string error;
    auto shipped = AppModuleService::modulesFromPropertyList(*PropertyList::read(*path), error);
    ASSERT_TRUE(shipped) << error;
    // The categories come from the bundle's own property list and are read by position below, so
    // reordering that list breaks this test.
    module().categories = (*shipped)[ApplicationJunkService::moduleIndex].categories;
    scan();
    const auto& cats = *module().categories;
    ASSERT_EQ(cats.size(), 3u);
    // Sets make the order of the scan irrelevant, but they also hide a file that is listed twice.
    std::set<std::string> attachments, backups, apps;
    for (const auto& f : cats[0].files)
        attachments.insert(f->url.lastPathComponent());
    for (const auto& f : cats[1].files)
        backups.insert(f->name);
    for (const auto& f : cats[2].files)
        apps.insert(f->url.lastPathComponent());
    EXPECT_EQ(attachments,
              (std::set<std::string>{"Quarterly report.pdf", "slides.key", "photo.jpg", "invoice.pdf"}));
    EXPECT_EQ(backups, (std::set<std::string>{"Ann's iPhone--iPhone 12", "Family iPad--iPad Air"}));
    EXPECT_EQ(apps, (std::set<std::string>{"Notely.app", "Pixel Mender.app", "Vault Keeper.app"}));
    EXPECT_NEAR(percentSum(), 3.0f, 1e-3);
}
