/*
 * Runs the extension scan over folders built in a temporary root and checks the rows, sizes and
 * progress steps it yields, then checks the rule for switched-off items, the re-pointing of rows
 * and the removal request without a scan. The fixture's scan starts the work on a global queue,
 * drains the main queue until the end is reported and returns a copy of the callbacks' record,
 * while the rows are read from the shared module table. A test that needs its own folders must put
 * them into that table before scanning. Setup and teardown load the shipped table again, so no
 * list leaks into the next test.
 */
#include "app/Extensions/ExtensionService.hpp"

#include "app/AppModuleService.hpp"
#include "app/FolderInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "tests/app/ModuleTableSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>

namespace fs = std::filesystem;

namespace {

// Filled by the three callbacks of a scan in the order they arrive. The percents are increments,
// not totals, which is why figures() exists.
struct Reports {
    std::vector<float> percents;
    std::vector<std::string> progress;
    int done = 0;
    // What the steps added up to after each of them.
    std::vector<float> figures() const {
        std::vector<float> out;
        float sum = 0;
        // The assignment inside push_back stores the new sum, so steps of 0, 0.2 and 0.2 come out
        // as 0, 0.2 and 0.4. The result has one entry per step and is empty when there were none.
        for (float p : percents)
            out.push_back(sum += p);
        return out;
    }
};

// An ofstream does not create folders, so the parents are made first. The stream is a temporary
// that closes at the end of the statement, which puts the full size on disk before a scan measures
// it.
void write(const fs::path& file, std::size_t size) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(size, 'x');
}

// The true marks the path as a folder, which gives the URL its closing slash even if nothing
// exists there.
std::string folderURL(const fs::path& host) {
    return URL::fileURLWithPath(host.string(), true).absoluteString();
}

// Builds a category that has folder URLs but no rows, so whatever rows a test finds afterwards
// came from the scan.
Category folders(const std::vector<fs::path>& hosts) {
    Category c;
    c.title = "Test";
    c.type = "Extension";
    for (const auto& h : hosts)
        c.urls.emplace_back(folderURL(h));
    return c;
}

class ExtensionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Blocks left on the main queue by an earlier test must run before the table is loaded, or
        // they could still change it during this one.
        MainQueue::drain();
        // Read again under this root, so "~" stands for the home inside it.
        moduletable::shippedTable();
    }
    void TearDown() override {
        MainQueue::drain();
        moduletable::shippedTable();
    }

    // Looks the list up in the module table on each call, so it shows the categories last set
    // there. The module must have a list, since it is dereferenced unchecked.
    std::vector<Category>& extensions() {
        return *AppModuleService::appModules()[ExtensionService::moduleIndex].categories;
    }

    Reports scan() {
        // The callbacks share ownership of the record. If the wait below gives up after its 30
        // seconds, a late callback still writes to live memory and not to a dead stack frame.
        auto reports = std::make_shared<Reports>();
        DispatchQueue::global().async([reports] {
            ExtensionService::scan(
                [reports](const std::string& t, std::int64_t) { reports->progress.push_back(t); },
                [reports](float p) {
                    EXPECT_TRUE(MainQueue::isMainThread());
                    reports->percents.push_back(p);
                },
                [reports] {
                    EXPECT_TRUE(MainQueue::isMainThread());
                    reports->done += 1;
                });
        });
        // The step and end callbacks run on the main queue, which this thread has to drain itself;
        // a plain blocking wait would never see the end arrive.
        EXPECT_TRUE(MainQueue::drainUntil([&] { return reports->done > 0; }, std::chrono::seconds(30)));
        // Runs blocks queued behind the end report, so a second end or a late step is counted
        // before the copy is taken.
        MainQueue::drain();
        return *reports;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so both loads of the
    // table happen while this root is in place.
    TempRoot root;
};

} // namespace

// Each category lists the items of its folders and their " Display" siblings, the user's and the
// system's; an item is shown off exactly when it lies in a " Display" folder.
TEST_F(ExtensionServiceTest, ListsBothFoldersOfEveryPairWithTheirState) {
    const fs::path home = root.home();
    // The three sizes differ, so their sum of 600 shows that each folder was counted once.
    write(home / "Library/LaunchAgents/com.tool.agent.plist", 300);
    write(home / "Library/LaunchAgents Display/com.old.agent.plist", 200);
    write(root / "/Library/LaunchAgents/com.vendor.helper.plist", 100);
    // The file lies inside a bundle. The row expected is the bundle itself, with the 1000 bytes of
    // its contents as its share of the size.
    write(home / "Library/Internet Plug-Ins/Flash Player.plugin/Contents/Info.plist", 1000);
    write(root / "/Library/Internet Plug-Ins Display/Java Applet.plugin/Contents/Info.plist", 500);
    write(home / "Library/QuickLook/Markdown.qlgenerator/Contents/Info.plist", 50);

    const Reports reports = scan();
    EXPECT_EQ(reports.done, 1);

    // Rows keep their listing order within a title, so the comparisons below check the order as
    // well as the state.
    std::map<std::string, std::vector<std::pair<std::string, bool>>> shown;
    std::map<std::string, std::int64_t> sizes;
    for (const Category& c : extensions()) {
        for (const auto& row : c.files)
            shown[c.title].emplace_back(row->name, ExtensionService::isSwitchedOff(row->url));
        sizes[c.title] = c.size;
    }
    using Rows = std::vector<std::pair<std::string, bool>>;
    // The order expected is the user's folder, its Display sibling, then the system's folder.
    EXPECT_EQ(shown["Launch Agents"], (Rows{{"com.tool.agent.plist", false},
                                            {"com.old.agent.plist", true},
                                            {"com.vendor.helper.plist", false}}));
    EXPECT_EQ(shown["Internet Plug-ins"],
              (Rows{{"Flash Player.plugin", false}, {"Java Applet.plugin", true}}));
    EXPECT_EQ(shown["QuickLook Plug-ins"], (Rows{{"Markdown.qlgenerator", false}}));
    EXPECT_TRUE(shown["Preference Panes"].empty());
    EXPECT_EQ(sizes["Launch Agents"], 600);
    // 1000 bytes from the user's bundle that is on and 500 from the system's that is off:
    // switched-off items count towards the size too.
    EXPECT_EQ(sizes["Internet Plug-ins"], 1500);
    EXPECT_EQ(sizes["Preference Panes"], 0);
    // A bundle's URL ends in "/", and a blank is "%20" in it, as the switch sends it.
    for (const Category& c : extensions())
        for (const auto& row : c.files)
            if (row->name == "Flash Player.plugin") {
                EXPECT_EQ(row->url.absoluteString(),
                          folderURL(home / "Library/Internet Plug-Ins/Flash Player.plugin"));
            }
    EXPECT_FALSE(reports.progress.empty());
}

// The figure of a scan is the number of categories listed so far divided by five, whatever their
// number; the steps the caller hears add up to it after every folder.
TEST_F(ExtensionServiceTest, TheStepsAddUpToTheCategoriesListedOverFive) {
    // One number per category gives its folder count. The figures hold one running total per
    // folder, so their length is the sum of those counts.
    struct Case {
        const char* name;
        std::vector<int> foldersPerCategory;
        std::vector<float> figures;
    };
    // With {3} the first two folders leave the total at 0 and the third completes the category: 1
    // / 5 = 0.2. Seven categories reach 7 / 5 = 1.4, so the total is not capped at 1.
    const Case cases[] = {
        {"five single folders", {1, 1, 1, 1, 1}, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f}},
        {"three folders first", {3}, {0, 0, 0.2f}},
        {"seven single folders", {1, 1, 1, 1, 1, 1, 1}, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f, 1.4f}},
        {"four folders each, as shipped", {4, 4}, {0, 0, 0, 0.2f, 0.2f, 0.2f, 0.2f, 0.4f}},
        {"seven folders", {7, 1}, {0, 0, 0, 0, 0, 0, 0.2f, 0.4f}},
        {"no categories", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Category> categories;
        // Runs on across the categories of a case, so {7, 1} uses F0 to F6 and then F7. It
        // restarts with each case, and folders made for earlier cases are still there.
        int n = 0;
        for (int count : c.foldersPerCategory) {
            std::vector<fs::path> hosts;
            for (int i = 0; i < count; ++i)
                hosts.push_back(root / ("/Pairs/F" + std::to_string(n++)));
            // Half of them exist; a missing folder still counts as listed.
            if (!hosts.empty()) write(hosts.front() / "item", 1);
            categories.push_back(folders(hosts));
        }
        moduletable::setCategories(ExtensionService::moduleIndex, categories);
        const Reports reports = scan();
        const std::vector<float> figures = reports.figures();
        // Stops here on a wrong count, because the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(figures.size(), c.figures.size()) << c.name;
        // Adding 0.2f repeatedly gathers rounding error, hence a tolerance and not an exact
        // comparison.
        for (std::size_t i = 0; i < figures.size(); ++i)
            EXPECT_NEAR(figures[i], c.figures[i], 1e-5) << c.name << " step " << i;
        EXPECT_EQ(reports.done, 1) << c.name;
        EXPECT_EQ(extensions().size(), c.foldersPerCategory.size()) << c.name;
        // With no categories there are no steps, and back() on an empty vector is undefined. The
        // end must be reported once even then.
        if (!c.foldersPerCategory.empty()) {
            EXPECT_NEAR(figures.back(), ExtensionService::percentTotal(c.foldersPerCategory.size()), 1e-5)
                << c.name;
        }
    }
}

TEST_F(ExtensionServiceTest, AFolderThatIsGoneLeavesItsCategoryEmpty) {
    const fs::path folder = root / "/Library/Spotlight";
    write(folder / "Old.mdimporter/Contents/Info.plist", 10);
    moduletable::setCategories(ExtensionService::moduleIndex, {folders({folder})});
    scan();
    // Proves that the first scan found the item; without this the empty list after the second scan
    // would prove nothing.
    ASSERT_EQ(extensions().front().files.size(), 1u);
    fs::remove_all(folder);
    // The second scan has to replace the rows and the size of the first, not add to them or keep
    // them.
    scan();
    EXPECT_TRUE(extensions().front().files.empty());
    EXPECT_EQ(extensions().front().size, 0);
}

TEST(ExtensionFolderRuleTest, AnItemIsOffOnlyInsideADisplayFolder) {
    struct Case {
        const char* url;
        bool off;
    };
    // What counts is the name of the folder directly around the item. It must contain a blank and
    // "Display" in that case, and more may follow, as in "Widgets Display Old". The item's own
    // name and folders further up do not count.
    const Case cases[] = {
        {"file:///Library/Widgets%20Display/clock.wdgt/", true},
        {"file:///Library/Widgets%20Display/clock.plist", true},
        {"file:///Library/Widgets/clock.wdgt/", false},
        {"file:///Library/WidgetsDisplay/clock.wdgt/", false},
        {"file:///Library/Widgets%20display/clock.wdgt/", false},
        {"file:///Library/Widgets%20Display%20Old/clock.wdgt/", true},
        {"file:///Library/Widgets%20Display/Sub/clock.wdgt/", false},
        {"file:///Library/Widgets/clock%20Display.wdgt/", false},
        {"file:///Users/a%20Display/Library/LaunchAgents/x.plist", false},
        {"file:///x", false},
        {"~/.nonepath", false},
    };
    for (const Case& c : cases) {
        const auto url = URL::string(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(ExtensionService::isSwitchedOff(*url), c.off) << c.url;
    }
}

// Only the row sent is re-pointed: not rows of the same name in other categories, nor rows whose
// names hold the moved item's name.
TEST(ExtensionRepointTest, OnlyTheRowWhoseURLWasSentMoves) {
    const std::string agents = "file:///Library/LaunchAgents/";
    const std::string agentsOff = "file:///Library/LaunchAgents%20Display/";
    const std::string userAgents = "file:///Users/a/Library/LaunchAgents/";
    // The sent value is a URL string with "%20" for blanks, while the new path is a plain path
    // with real blanks. The rows afterwards are URL strings again.
    struct Case {
        const char* name;
        std::string sent;
        std::string newPath;
        bool changed;
        // URL of every row afterwards, in order.
        std::vector<std::string> after;
    };
    // The names are near misses on purpose: one begins with "tool.plist", one ends with it, and
    // one equals it in another folder. A match by name or by part of the URL would move the wrong
    // row.
    const std::vector<std::string> before = {
        agents + "tool.plist",     agents + "tool.plist.bak",    agents + "old%20tool.plist",
        userAgents + "tool.plist", agents + "Helper%20App.app/", agentsOff + "sleep.plist",
    };
    // Copies the starting list and swaps one entry, so a case states just the row that differs.
    auto with = [&](std::size_t index, std::string url) {
        auto out = before;
        out[index] = std::move(url);
        return out;
    };
    const std::vector<Case> cases = {
        {"switched off", agents + "tool.plist", "/Library/LaunchAgents Display/tool.plist", true,
         with(0, agentsOff + "tool.plist")},
        {"the user's item of the same name", userAgents + "tool.plist",
         "/Users/a/Library/LaunchAgents Display/tool.plist", true,
         with(3, "file:///Users/a/Library/LaunchAgents%20Display/tool.plist")},
        {"a bundle keeps its trailing slash", agents + "Helper%20App.app/",
         "/Library/LaunchAgents Display/Helper App.app", true, with(4, agentsOff + "Helper%20App.app/")},
        {"switched on", agentsOff + "sleep.plist", "/Library/LaunchAgents/sleep.plist", true,
         with(5, agents + "sleep.plist")},
        {"no row was sent", agents + "other.plist", "/Library/LaunchAgents Display/other.plist", false,
         before},
        {"a new path that is no path", agents + "tool.plist", "tool.plist", false, before},
        {"no new path", agents + "tool.plist", "", false, before},
    };
    for (const Case& c : cases) {
        // Two categories: the first four rows in one, the rest in the other.
        std::vector<Category> categories(2);
        // Indexes 0 to 3 go to the first category, 4 and 5 to the second. Reading the categories
        // back in order restores the same indexes for the comparison.
        for (std::size_t i = 0; i < before.size(); ++i)
            categories[i < 4 ? 0 : 1].files.push_back(moduletable::node(0, 1, 0, {}, before[i]));
        // The result tells whether a row changed. An empty new path, or one without a leading
        // slash, must give false and leave the rows alone.
        EXPECT_EQ(ExtensionService::repoint(categories, c.sent, c.newPath), c.changed) << c.name;
        std::vector<std::string> after;
        for (const Category& cat : categories)
            for (const auto& row : cat.files)
                after.push_back(row->url.absoluteString());
        EXPECT_EQ(after, c.after) << c.name;
    }
}

// The switch sends one URL string, as the row's URL gives it: blanks as "%20", a bundle's "/".
TEST(ExtensionRemoveTest, SendsTheRowsURLStringAlone) {
    std::vector<std::vector<std::string>> sent;
    // The replacement holds a reference to a local vector, so it must be taken out before this
    // test returns.
    ExtensionService::setWardenMoveFiles(
        [&sent](const std::vector<std::string>& urls, const std::shared_ptr<DeleteFilesProgressProtocol>&) {
            sent.push_back(urls);
        });
    const URL item = URL::fileURLWithPath("/Library/Internet Plug-Ins/Flash Player.plugin", true);
    ExtensionService::remove(item, nullptr);
    // Comes before the ASSERT, which returns from the test on failure and would otherwise leave
    // the replacement installed.
    ExtensionService::setWardenMoveFiles(nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0],
              std::vector<std::string>{"file:///Library/Internet%20Plug-Ins/Flash%20Player.plugin/"});
}
