/*
 * Checks the uninstall module's scan and clean end to end, on application bundles and leftovers
 * written below a temporary root. A test lays out the tree, scans, reads the rows from the module
 * table, ticks some of them, cleans, and then compares the disk with what the recording screen was
 * told. The module table is shared, so a clean works on what the last scan put there and needs a
 * scan and ticks before it. The list of running programs is set for the whole module too, so tests
 * that replace it put it back. Mac paths such as "/Applications/Tool.app" name things in
 * expectations; joined to a root they name the real file.
 */
#include "app/Uninstall/UninstallService.hpp"

#include "app/AppModuleService.hpp"
#include "app/Category.hpp"
#include "app/Uninstall/UninstallFolderInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "tests/app/CleanSupport.hpp"
#include "tests/app/ModuleTableTest.hpp"
#include "tests/app/Uninstall/UninstallFixture.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

using Reports = ScanReports;

class UninstallServiceTest : public ModuleTableTest {
protected:
    UninstallServiceTest() : ModuleTableTest(UninstallService::moduleIndex) {}

    Reports scan() { return scanOnGlobal(UninstallService::scan); }

    // Ticks every row of every application the scan listed, or of the one at a bundle path.
    void tickEverything(const std::string& only = "") {
        // The loop goes over the table's own categories by reference, since a clean reads the
        // ticks there; setting state on a copy, as byDescription() returns, would not reach it.
        for (Category& c : *AppModuleService::appModules()[UninstallService::moduleIndex].categories) {
            // An empty text ticks everything. Otherwise the whole Mac path has to match, so
            // "/Applications/Foo.app" does not also tick an application of the same name in a
            // suite's folder.
            if (!only.empty() && c.description != only) continue;
            for (const auto& row : c.files)
                row->checked = 1;
            // The category's state is set together with its rows, so that the header and the rows
            // below it agree.
            c.state = 1;
        }
    }

    // The leftover rows the last scan gave the application at a bundle path, as Mac paths.
    std::set<std::string> leftoversOf(const std::string& bundle) {
        // A set, because callers compare which paths are offered and not their order; tests that
        // care about order walk the rows themselves.
        std::set<std::string> out;
        // Taken by value: the map is a temporary that ends with this statement, so a reference
        // from at() would dangle. at() throws for a bundle the scan did not list, which is why
        // several tests first assert that it is there.
        const Category c = byDescription().at(bundle);
        // Row 0 is the bundle itself and leftovers begin at 1. A category whose rows are gone
        // gives an empty set, since the loop does not run.
        for (std::size_t k = 1; k < c.files.size(); ++k)
            out.insert(HostPaths::unresolve(c.files[k]->url.path()));
        return out;
    }

    // Cleans what is ticked, with a stand-in Warden that records what it is handed.
    struct Cleaned {
        // Held by shared pointer because the module is handed the screen as well and reports to it
        // from queued work.
        std::shared_ptr<cleansupport::RecordingScreen> screen;
        // One inner list for each time Warden was called, with the URLs it was given; empty means
        // that the clean never turned to Warden.
        std::vector<std::vector<std::string>> wardenLists;
    };
    Cleaned clean() {
        // The script removes nothing from disk, so whatever is gone after clean() was removed by
        // the module itself. Both arguments are ignored because every list gets the same answer
        // here.
        cleansupport::ScriptedWarden warden(
            [](std::size_t, const std::vector<std::string>&) { return cleansupport::Answer(); });
        auto screen = std::make_shared<cleansupport::RecordingScreen>();
        // A true result says only that the clean started. Its end arrives through the main queue,
        // which this thread has to drain itself, for 30 seconds at most.
        EXPECT_TRUE(UninstallService::cleanModule(screen));
        EXPECT_TRUE(MainQueue::drainUntil([&] { return screen->ended(); }, std::chrono::seconds(30)));
        // Runs what is still queued after the end was seen. A second end report would land in
        // screen->dones here, where the tests expect exactly one.
        MainQueue::drain();
        // The lists are read out before the local warden is destroyed on return; the screen lives
        // on through its shared pointer.
        return {screen, warden.lists()};
    }

    // Gives a snapshot keyed by the bundle's Mac path. The categories are copies, so after another
    // scan or clean it has to be asked for again, as the tests do to see notes and remaining rows.
    std::map<std::string, Category> byDescription() {
        std::map<std::string, Category> out;
        for (const Category& c : categories())
            out[c.description] = c;
        return out;
    }

    // Tests with a table of cases make a further TempRoot for each case, and the scan then lists
    // what lies in that one, so no case sees files of the one before.
    TempRoot root;
    // The home as a Mac path, without the root in front, so that it can be joined to whichever
    // root a test uses. It stands after root because members are initialised in order of
    // declaration, and the temporary root has to exist by then.
    std::string home = HostPaths::unresolve(HostPaths::homeDirectory());
};

} // namespace

// Four applications are enough to tell apart matching by identifier, matching by name, no match at
// all, and the browser with its fixed list.
TEST_F(UninstallServiceTest, ScanMakesOneCategoryPerApplicationWithItsLeftovers) {
    writeApp(root, "Tool.app", "com.vendor.tool", 3000);
    writeApp(root, "Lonely.app", "com.vendor.lonely", 500);
    writeApp(root, "Google Chrome.app", "com.google.Chrome", 2000);
    // Its name holds the word "Chrome" but it is not the browser, so its folder in Application
    // Support must go to it and not to Google Chrome.
    writeApp(root, "Chrome Remote Desktop.app", "com.vendor.remote", 700);
    root.writeFile("/Library/Preferences/com.vendor.tool.plist", 40);
    root.writeFile(home + "/Library/Application Support/Tool/a", 100);
    root.writeFile(home + "/Library/Application Support/Tool/b/c", 200);
    root.writeFile(home + "/Library/Application Support/Chrome Remote Desktop/x", 9);
    // Written before the preferences file, while the rows are expected the other way round: the
    // order comes from the browser's list and not from the order of creation.
    root.writeFile(home + "/Library/WebKit/com.google.Chrome/w", 30);
    root.writeFile(home + "/Library/Preferences/com.google.Chrome.plist", 20);
    // A cache is not a leftover: neither this path nor its 5000 bytes may show up in the rows for
    // Tool below.
    root.writeFile(home + "/Library/Caches/com.vendor.tool/cache", 5000);

    const Reports r = scan();
    EXPECT_EQ(r.done, 1);
    // The names are taken in the order the scan keeps them, since the progress texts are compared
    // one by one against it.
    const auto& names = UninstallFolderInfo::getAppPaths();
    const std::size_t n = names.size();
    ASSERT_EQ(n, 4u);

    // n + 1 equal steps, the application names first, then the two stage texts.
    ASSERT_EQ(r.percents.size(), n + 1);
    // With four applications there are five steps of 1/6 each, which add up to 5/6. The divisor is
    // n + 2 and not n + 1, so the bar is not yet full when the last step is reported.
    for (float p : r.percents)
        EXPECT_FLOAT_EQ(p, 1.0f / static_cast<float>(n + 2));
    // Four names and two stage texts make six reports. The names come with a size of 0, because
    // sizes are not reported until the last text.
    ASSERT_EQ(r.progress.size(), n + 2);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(r.progress[i], (std::pair<std::string, std::int64_t>{names[i], 0}));
    EXPECT_EQ(r.progress[n].first, UninstallService::analyzingText);

    const auto& categories = *AppModuleService::appModules()[UninstallService::moduleIndex].categories;
    ASSERT_EQ(categories.size(), n);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const Category& c = categories[i];
        // A category carries its own place in the list, and each row its place in the category
        // (findex below), so both must be counted without gaps from 0.
        EXPECT_EQ(c.finder, static_cast<std::int64_t>(i));
        EXPECT_EQ(c.type, "app");
        EXPECT_EQ(c.image, "App_Cache");
        EXPECT_EQ(c.state, 0);
        // The category keeps the Mac path as its URL too, while its rows hold the real path below
        // the root, as the check of Tool's first row shows.
        EXPECT_EQ(c.url.url, c.description);
        ASSERT_FALSE(c.files.empty());
        EXPECT_TRUE(c.files[0]->isFolder);
        std::int64_t rows = 0;
        for (std::size_t k = 0; k < c.files.size(); ++k) {
            EXPECT_EQ(c.files[k]->findex, static_cast<std::int64_t>(k));
            EXPECT_EQ(c.files[k]->checked, 0);
            rows += c.files[k]->size;
        }
        // The size of a category is the sum of its rows, bundle included. The sum over the
        // categories is what the last progress report has to carry.
        EXPECT_EQ(rows, c.size) << c.description;
        total += c.size;
    }
    EXPECT_EQ(r.progress.back(),
              (std::pair<std::string, std::int64_t>{UninstallService::organizeText, total}));

    auto cats = byDescription();
    const Category& tool = cats.at("/Applications/Tool.app");
    ASSERT_EQ(tool.files.size(), 3u);
    EXPECT_EQ(tool.files[0]->url.path(), (root / "/Applications/Tool.app").string());
    std::map<std::string, std::int64_t> leftovers;
    for (std::size_t k = 1; k < tool.files.size(); ++k)
        leftovers[HostPaths::unresolve(tool.files[k]->url.path())] = tool.files[k]->size;
    // The folder counts as one row with the bytes of everything below it: 100 for a and 200 for
    // b/c make 300.
    EXPECT_EQ(leftovers, (std::map<std::string, std::int64_t>{
                             {"/Library/Preferences/com.vendor.tool.plist", 40},
                             {home + "/Library/Application Support/Tool", 300},
                         }));
    // 340 is the 40 bytes of preferences plus the 300 of the folder, so the bundle's row must
    // account for exactly the rest of the category.
    EXPECT_EQ(tool.files[0]->size, tool.size - 340);

    // An application without leftovers is still listed, with its bundle as the single row.
    EXPECT_EQ(cats.at("/Applications/Lonely.app").files.size(), 1u);

    // The browser's list keeps its order; the other name holding the word is matched.
    const Category& chrome = cats.at("/Applications/Google Chrome.app");
    // The bundle and the two entries that exist on disk. Paths of the fixed list that are absent
    // here, such as its saved state, get no row.
    ASSERT_EQ(chrome.files.size(), 3u);
    EXPECT_EQ(HostPaths::unresolve(chrome.files[1]->url.path()),
              home + "/Library/Preferences/com.google.Chrome.plist");
    EXPECT_EQ(HostPaths::unresolve(chrome.files[2]->url.path()), home + "/Library/WebKit/com.google.Chrome");
    EXPECT_EQ(chrome.files[2]->size, 30);
    const Category& remote = cats.at("/Applications/Chrome Remote Desktop.app");
    // The bundle and its own folder: nothing named com.google.Chrome has crossed over because of
    // the shared word.
    ASSERT_EQ(remote.files.size(), 2u);
    EXPECT_EQ(HostPaths::unresolve(remote.files[1]->url.path()),
              home + "/Library/Application Support/Chrome Remote Desktop");
}

// The smallest case of the same arithmetic: with n = 0 there is one step of 1/(0 + 2) = 0.5 and
// only the two stage texts. A scan that finds nothing must still report its end, or whoever waits
// for it would wait forever.
TEST_F(UninstallServiceTest, EmptyApplicationsFolderStillEnds) {
    const Reports r = scan();
    EXPECT_EQ(r.done, 1);
    EXPECT_EQ(r.percents, std::vector<float>{0.5f});
    EXPECT_EQ(r.progress, (std::vector<std::pair<std::string, std::int64_t>>{
                              {UninstallService::analyzingText, 0}, {UninstallService::organizeText, 0}}));
    const auto& categories = AppModuleService::appModules()[UninstallService::moduleIndex].categories;
    // Asserted before use because the list is held by pointer: after a scan without applications
    // it must be set and empty, not null.
    ASSERT_TRUE(categories);
    EXPECT_TRUE(categories->empty());
}

TEST_F(UninstallServiceTest, TheBrowserIsKnownByItsBundleNameOrIdentifier) {
    struct Case {
        const char* name;
        // nullopt is a bundle that gives no identifier, for which the name alone decides.
        std::optional<std::string> identifier;
        bool browser;
    };
    // Either test is enough, and both want the exact text. "Chrome Beta Tool.app" counts through
    // its identifier and "Google Chrome.app" through its name even without one.
    // "com.google.chromeremotedesktop" does not count for its similar beginning, nor "google
    // chrome.app" for its lower-case name.
    const Case cases[] = {
        {"Google Chrome.app", "com.google.Chrome", true},
        {"Google Chrome.app", std::nullopt, true},
        {"Chrome Beta Tool.app", "com.google.Chrome", true},
        {"Chrome Remote Desktop.app", "com.google.chromeremotedesktop", false},
        {"ChromeCast Helper.app", std::nullopt, false},
        {"google chrome.app", "com.vendor.x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UninstallService::isChromeBrowser(c.name, c.identifier), c.browser) << c.name;
}

TEST_F(UninstallServiceTest, TwoOverlappingScansEachEndOnce) {
    writeApp(root, "Tool.app", "com.vendor.tool");
    // Shared and atomic, since both scans count on it from queued work and a block may still hold
    // it after a failed assertion has left this function.
    auto done = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 2; ++i)
        DispatchQueue::global().async([done] { UninstallService::scan({}, {}, [done] { ++*done; }); });
    ASSERT_TRUE(MainQueue::drainUntil([&] { return done->load() == 2; }, std::chrono::seconds(30)));
    // A further end report would still be waiting in the queue; draining it makes the equality
    // below mean exactly two and not at least two.
    MainQueue::drain();
    EXPECT_EQ(done->load(), 2);
    // One application remains one category: the later scan replaces the list and does not add to
    // what the other one stored.
    EXPECT_EQ(AppModuleService::appModules()[UninstallService::moduleIndex].categories->size(), 1u);
}

TEST_F(UninstallServiceTest, SampleHomeOffersItsApplicationsWithTheirLeftovers) {
    const SampleHome sample = SampleHome::make(root.path());
    const Reports r = scan();
    EXPECT_EQ(r.done, 1);
    auto cats = byDescription();
    std::set<std::string> offered;
    for (const auto& [description, c] : cats)
        offered.insert(description);
    // Compared as a whole set, so an application listed in excess fails the test just as a missing
    // one does.
    EXPECT_EQ(offered, (std::set<std::string>{
                           "/Applications/Chrome Remote Desktop.app",
                           "/Applications/Cubby.app",
                           "/Applications/Google Chrome.app",
                           "/Applications/Maplet.app",
                           "/Applications/Nameless.app",
                           "/Applications/Notely.app",
                           "/Applications/Pixel Mender.app",
                           "/Applications/Sketchbook.app",
                           "/Applications/Sonic Recorder.app",
                           "/Applications/Tool Forge Pro.app",
                           "/Applications/Tool Forge.app",
                           "/Applications/Vault Keeper.app",
                       }));

    // Reads the snapshot taken above and not the module table, so the checks below all speak about
    // the same scan.
    auto leftovers = [&](const std::string& app) {
        std::set<std::string> out;
        for (std::size_t k = 1; k < cats.at(app).files.size(); ++k)
            out.insert(HostPaths::unresolve(cats.at(app).files[k]->url.path()));
        return out;
    };
    const std::string L = home + "/Library";
    // Identifier and name both find entries, in the system's Library as in the home's:
    // "com.forgeworks.toolforge" with or without something after a dot, and "Tool Forge" as a
    // folder name. Nothing of Tool Forge Pro may appear, although its name begins the same way.
    EXPECT_EQ(leftovers("/Applications/Tool Forge.app"),
              (std::set<std::string>{"/Library/Preferences/com.forgeworks.toolforge.plist",
                                     L + "/Preferences/com.forgeworks.toolforge.plist",
                                     L + "/Containers/com.forgeworks.toolforge",
                                     L + "/Saved Application State/com.forgeworks.toolforge.savedState",
                                     L + "/WebKit/com.forgeworks.toolforge",
                                     L + "/Application Support/Tool Forge"}));
    // The shared folder's entry holds both names but is neither's: the users named it.
    for (const char* app : {"/Applications/Tool Forge Pro.app", "/Applications/Tool Forge.app"})
        EXPECT_FALSE(leftovers(app).count("/Users/Shared/Tool Forge Pro Templates")) << app;
    EXPECT_EQ(leftovers("/Applications/Nameless.app"),
              (std::set<std::string>{L + "/Application Support/Nameless"}));
    // Looks beyond Preferences in the system's Library: LaunchDaemons, PrivilegedHelperTools and
    // StartupItems are searched as well.
    const auto vault = leftovers("/Applications/Vault Keeper.app");
    EXPECT_TRUE(vault.count("/Library/LaunchDaemons/com.vaultkeeper.app.helper.plist"));
    EXPECT_TRUE(vault.count("/Library/PrivilegedHelperTools/com.vaultkeeper.app.helper"));
    EXPECT_TRUE(leftovers("/Applications/Cubby.app").count("/Library/StartupItems/Cubby"));

    // The browser's rows are its fixed list in order; nothing of it goes to the other "Chrome".
    const Category& chrome = cats.at("/Applications/Google Chrome.app");
    // A vector and not a set, because the order of the browser's rows is part of what is checked.
    std::vector<std::string> chromeRows;
    for (std::size_t k = 1; k < chrome.files.size(); ++k)
        chromeRows.push_back(HostPaths::unresolve(chrome.files[k]->url.path()));
    EXPECT_EQ(chromeRows, (std::vector<std::string>{
                              L + "/Preferences/com.google.Chrome.plist",
                              L + "/Preferences/com.google.Keystone.Agent.plist",
                              L + "/Saved Application State/com.google.Chrome.savedState",
                              L + "/Application Support/Google/Chrome",
                              L + "/LaunchAgents/com.google.keystone.agent.plist",
                              L + "/Google/Google Chrome Brand.plist",
                              L + "/Google/GoogleSoftwareUpdate",
                              L + "/WebKit/com.google.Chrome",
                          }));
    for (const std::string& p : leftovers("/Applications/Chrome Remote Desktop.app"))
        EXPECT_EQ(p.find("google"), std::string::npos) << p;

    // No category takes a cache, a log, or a near miss; every size is what lies on disk.
    for (const auto& [description, c] : cats) {
        // The bundle's row is held against a count of the bytes that the sample really placed
        // below that path.
        EXPECT_EQ(c.files[0]->size, sample.bytesBelow(description)) << description;
        for (const std::string& p : leftovers(description)) {
            // The browser's rows were already compared in full above, so the checks for near
            // misses are left to the applications matched by name and identifier.
            if (description == "/Applications/Google Chrome.app") continue;
            EXPECT_EQ(p.find("/Caches/"), std::string::npos) << p;
            EXPECT_EQ(p.find("/Logs/"), std::string::npos) << p;
            EXPECT_EQ(p.find("Extras"), std::string::npos) << p;
            EXPECT_EQ(p.find("toolforgebox"), std::string::npos) << p;
            EXPECT_EQ(p.find("Family Photos"), std::string::npos) << p;
        }
    }
}

// Containment finds an entry for every application whose key it holds; it is the one's whose key
// it holds most closely (the longest), so removing one application never takes what another,
// still installed, owns. The shared folder's entries are matched by whole names only.
TEST_F(UninstallServiceTest, AnEntryTwoApplicationsMatchIsTheCloserOnesOnly) {
    // Both the names and the identifiers nest: "Tool Forge" begins "Tool Forge Pro", and
    // com.forge.tool begins com.forge.tool.pro. Every containment match for the second is
    // therefore also one for the first.
    writeApp(root, "Tool Forge.app", "com.forge.tool");
    writeApp(root, "Tool Forge Pro.app", "com.forge.tool.pro");
    // Holds both names but equals neither, so no one is offered it. The Brushes folder below is
    // the same case with just the shorter name in it.
    root.writeFile("/Users/Shared/Tool Forge Pro Templates/Poster.tft", 10);
    root.writeFile("/Users/Shared/Tool Forge Brushes/b", 10);
    root.writeFile("/Users/Shared/Tool Forge/b", 10);
    // Goes to Tool Forge Pro in spite of its lower case: in the shared folder the whole name has
    // to match, but its letter case does not.
    root.writeFile("/Users/Shared/tool forge pro/p", 10);
    root.writeFile("/Library/Preferences/com.forge.tool.plist", 10);
    // Contains both identifiers. The one of 18 characters, com.forge.tool.pro, beats the one of
    // 14, com.forge.tool, so Tool Forge must not list it.
    root.writeFile("/Library/Preferences/com.forge.tool.pro.plist", 10);

    const Reports r = scan();
    EXPECT_EQ(r.done, 1);
    // Takes the bundle's file name and puts "/Applications/" in front; inside this test it hides
    // the fixture's method of the same name, which wants the full Mac path.
    auto leftoversOf = [&](const std::string& app) {
        std::set<std::string> out;
        const Category c = byDescription().at("/Applications/" + app);
        for (std::size_t k = 1; k < c.files.size(); ++k)
            out.insert(HostPaths::unresolve(c.files[k]->url.path()));
        return out;
    };
    EXPECT_EQ(leftoversOf("Tool Forge.app"), (std::set<std::string>{
                                                 "/Library/Preferences/com.forge.tool.plist",
                                                 "/Users/Shared/Tool Forge",
                                             }));
    EXPECT_EQ(leftoversOf("Tool Forge Pro.app"), (std::set<std::string>{
                                                     "/Library/Preferences/com.forge.tool.pro.plist",
                                                     "/Users/Shared/tool forge pro",
                                                 }));
}

// An application that runs has its files open: it is not removed, nor its leftovers, the clean
// counts its rows as not removed and its row says why; the others go as usual.
TEST_F(UninstallServiceTest, ARunningApplicationIsNotRemovedAndItsRowSaysSo) {
    writeApp(root, "Things.app", "com.culturedcode.ThingsMac");
    writeApp(root, "Notes Pad.app", "com.vendor.notespad");
    root.writeFile(home + "/Library/Application Support/Things/db", 30);
    root.writeFile(home + "/Library/Application Support/Notes Pad/n", 20);
    // Running programs are named by their real path, so the root is part of it; a Mac path would
    // not lie inside the bundle on disk.
    const std::string things = (root / "/Applications/Things.app/Contents/MacOS/tool").string();
    // The path is captured by value, as the function is kept by the module and called later. The
    // second program belongs to no listed application and must hold nothing back.
    UninstallService::setRunningPrograms([things] {
        return std::vector<std::string>{things, "/System/Library/CoreServices/Finder"};
    });
    ASSERT_EQ(scan().done, 1);
    // Both applications are ticked, so one clean shows the refusal next to an ordinary removal.
    tickEverything();
    const auto [screen, wardenLists] = clean();
    // Reset before the checks, because an ASSERT that fails returns at once and would leave the
    // replaced list to later tests.
    UninstallService::setRunningPrograms(nullptr);

    EXPECT_TRUE(fs::exists(root / "/Applications/Things.app/Contents/MacOS/tool"));
    EXPECT_TRUE(fs::exists(root / (home + "/Library/Application Support/Things/db")));
    EXPECT_FALSE(fs::exists(root / "/Applications/Notes Pad.app"));
    EXPECT_FALSE(fs::exists(root / (home + "/Library/Application Support/Notes Pad")));
    ASSERT_EQ(screen->dones.size(), 1u);
    EXPECT_FALSE(screen->dones[0].result) << "an uninstall that did not happen is no success";
    EXPECT_EQ(screen->dones[0].errorFiles.size(), 2u) << "the bundle and its leftover";
    EXPECT_TRUE(wardenLists.empty()) << "nor does Warden take it";
    const auto apps = byDescription();
    ASSERT_TRUE(apps.count("/Applications/Things.app"));
    EXPECT_EQ(apps.at("/Applications/Things.app").note,
              std::optional<std::string>(UninstallService::runningNote));
    // Both rows stay, the bundle and its leftover, so the user can try again once the application
    // has quit.
    EXPECT_EQ(apps.at("/Applications/Things.app").files.size(), 2u);
    // The screen takes an emptied application off the list; the clean leaves it without rows.
    ASSERT_TRUE(apps.count("/Applications/Notes Pad.app"));
    EXPECT_TRUE(apps.at("/Applications/Notes Pad.app").files.empty());
    EXPECT_FALSE(apps.at("/Applications/Notes Pad.app").note);
}

// What the user saved under a leftover's name since the scan stays, and the clean says so.
TEST_F(UninstallServiceTest, ALeftoverReplacedSinceTheScanIsLeftInPlace) {
    writeApp(root, "Tool.app", "com.vendor.tool");
    const std::string prefs = home + "/Library/Preferences/com.vendor.tool.plist";
    root.writeFile(prefs, 40);
    // A leftover nobody touches, to show that the clean skips just the replaced one and carries on
    // with the rest.
    root.writeFile(home + "/Library/Application Support/Tool/a", 50);
    ASSERT_EQ(scan().done, 1);
    ASSERT_EQ(categories().size(), 1u);
    ASSERT_EQ(categories()[0].files.size(), 3u);
    tickEverything();
    // Removed and written again, not merely appended to: the path is the same, but the file is
    // another one and has 41 bytes where the scan saw 40.
    fs::remove(root / prefs);
    root.writeFile(prefs, 41);
    const auto [screen, wardenLists] = clean();

    EXPECT_TRUE(fs::exists(root / prefs));
    // The size of 41 proves that this is the later file and not the scanned one left behind.
    EXPECT_EQ(fs::file_size(root / prefs), 41u);
    EXPECT_FALSE(fs::exists(root / "/Applications/Tool.app"));
    EXPECT_FALSE(fs::exists(root / (home + "/Library/Application Support/Tool")));
    ASSERT_EQ(screen->dones.size(), 1u);
    EXPECT_FALSE(screen->dones[0].result);
    // One report with one path in it: the bundle and the untouched folder are not named as
    // changed.
    ASSERT_EQ(screen->changes.size(), 1u);
    ASSERT_EQ(screen->changes[0].size(), 1u);
    EXPECT_TRUE(screen->changes[0][0].ends_with("com.vendor.tool.plist"));
    // A file kept on purpose must not be passed on to Warden, which would then remove it after
    // all.
    EXPECT_TRUE(wardenLists.empty());
}

// Whatever folder another application is installed in, an entry named as its identifier, or
// beginning with it and a dot, is its own, though it begins with the identifier of the one
// uninstalled.
TEST_F(UninstallServiceTest, AnotherInstalledApplicationKeepsWhatIsNamedAfterItsIdentifier) {
    struct Case {
        std::string pro; // Mac path of Acme Pro's bundle
    };
    // The same pair of identifiers with Acme Pro in three places: beside Acme App, one folder
    // deeper in a suite, and in the home's Applications. Wherever it lies, it has to be found and
    // its claim counted.
    const Case cases[] = {
        {"/Applications/Acme Pro.app"},
        {"/Applications/Acme Suite/Acme Pro.app"},
        {home + "/Applications/Acme Pro.app"},
    };
    const std::string L = home + "/Library";
    for (const Case& c : cases) {
        TempRoot tree;
        writeApp(tree, "Acme App.app", "com.acme.app");
        writeBundle(tree, c.pro, "com.acme.app.pro");
        // Each of these begins with "com.acme.app" and a dot, so by prefix alone they would be
        // offered with Acme App. The longer identifier com.acme.app.pro is what keeps them.
        const std::vector<std::string> pros = {L + "/Containers/com.acme.app.pro/Data/novel.docx",
                                               L + "/Application Support/com.acme.app.pro/big.proj",
                                               L + "/Preferences/com.acme.app.pro.plist",
                                               L + "/Saved Application State/com.acme.app.pro.savedState/s"};
        for (const std::string& file : pros)
            tree.writeFile(file, 10);
        tree.writeFile(L + "/Containers/com.acme.app/Data/own.db", 10);
        tree.writeFile(L + "/Preferences/com.acme.app.plist", 10);
        // Also begins with com.acme.app and a dot, but no installed bundle has a closer
        // identifier, so this one does go with Acme App. The prefix rule still holds where nobody
        // else claims the entry.
        tree.writeFile(L + "/Preferences/com.acme.app.helper.plist", 10);

        ASSERT_EQ(scan().done, 1) << c.pro;
        EXPECT_EQ(
            leftoversOf("/Applications/Acme App.app"),
            (std::set<std::string>{L + "/Containers/com.acme.app", L + "/Preferences/com.acme.app.plist",
                                   L + "/Preferences/com.acme.app.helper.plist"}))
            << c.pro;
        // Acme Pro is left unticked, so anything of it that disappears was taken by way of Acme
        // App's rows.
        tickEverything("/Applications/Acme App.app");
        const auto [screen, wardenLists] = clean();
        ASSERT_EQ(screen->dones.size(), 1u);
        EXPECT_TRUE(screen->dones[0].result) << c.pro;
        EXPECT_FALSE(fs::exists(tree / "/Applications/Acme App.app")) << c.pro;
        EXPECT_FALSE(fs::exists(tree / (L + "/Containers/com.acme.app"))) << c.pro;
        // The scan did not list these; checking the disk as well shows that the clean did not
        // reach them by removing a folder above them.
        for (const std::string& file : pros)
            EXPECT_TRUE(fs::exists(tree / file)) << c.pro << ": " << file;
        EXPECT_TRUE(fs::exists(tree / (c.pro + "/Contents/MacOS/tool"))) << c.pro;
    }
}

// Two copies of one application (one identifier) run on the same data: uninstalling one takes
// its bundle only, also while the other runs, and its row says why.
TEST_F(UninstallServiceTest, AnApplicationWhoseIdentifierAnotherCopyHasLeavesOnlyItsBundle) {
    struct Case {
        std::string removed; // Mac path of the copy uninstalled
        std::string kept;    // and of the one staying
        std::string identifier;
        std::string nameKey; // the removed one's name without ".app"
        bool keptRuns;
    };
    // The kept copy differs in name, in place or in both respects from what a simple comparison
    // would catch: a longer name, a shorter name, and the same name in the home's Applications.
    // Some of them run, which must not change the result.
    const Case cases[] = {
        {"/Applications/Acme Notes.app", "/Applications/Acme Notes 2.app", "com.acme.notes", "Acme Notes",
         false},
        {"/Applications/Acme Notes.app", "/Applications/Acme Notes 2.app", "com.acme.notes", "Acme Notes",
         true},
        {"/Applications/Editor.app", "/Applications/Editor Beta.app", "com.vendor.editor", "Editor", false},
        {"/Applications/Editor Beta.app", "/Applications/Editor.app", "com.vendor.editor", "Editor Beta",
         true},
        {"/Applications/Editor.app", home + "/Applications/Editor.app", "com.vendor.editor", "Editor", false},
    };
    const std::string L = home + "/Library";
    for (const Case& c : cases) {
        const std::string label = c.removed + (c.keptRuns ? " (the other runs)" : "");
        TempRoot tree;
        writeBundle(tree, c.removed, c.identifier);
        writeBundle(tree, c.kept, c.identifier);
        // Three entries carry the identifier and one the removed copy's name. The named folder has
        // to stay too, since two copies with one identifier may both use it.
        const std::vector<std::string> data = {L + "/Containers/" + c.identifier + "/Data/all-my-notes.db",
                                               L + "/Application Support/" + c.identifier + "/store",
                                               L + "/Application Support/" + c.nameKey + "/settings",
                                               L + "/Preferences/" + c.identifier + ".plist"};
        for (const std::string& file : data)
            tree.writeFile(file, 10);
        const std::string keptProgram = (tree / (c.kept + "/Contents/MacOS/tool")).string();
        // c is captured by reference, which holds only because the function is taken back before
        // the loop moves to the next case.
        UninstallService::setRunningPrograms([&c, keptProgram] {
            return c.keptRuns ? std::vector<std::string>{keptProgram} : std::vector<std::string>{};
        });

        ASSERT_EQ(scan().done, 1) << label;
        ASSERT_TRUE(byDescription().count(c.removed)) << label;
        EXPECT_TRUE(leftoversOf(c.removed).empty()) << label;
        // The note speaks of the shared data even when the other copy runs: that program lies
        // outside the removed bundle, so the bundle itself does not count as running.
        EXPECT_EQ(byDescription().at(c.removed).note,
                  std::optional<std::string>(UninstallService::sharedNote))
            << label;
        tickEverything(c.removed);
        const auto [screen, wardenLists] = clean();
        UninstallService::setRunningPrograms(nullptr);
        ASSERT_EQ(screen->dones.size(), 1u);
        // Success, although the data stays: it was never offered as a row, so the clean has
        // nothing it failed to remove.
        EXPECT_TRUE(screen->dones[0].result) << label;
        EXPECT_FALSE(fs::exists(tree / c.removed)) << label;
        EXPECT_TRUE(fs::exists(tree / (c.kept + "/Contents/MacOS/tool"))) << label;
        for (const std::string& file : data)
            EXPECT_TRUE(fs::exists(tree / file)) << label << ": " << file;
    }
}

// An application runs while any program inside its bundle does: a login item or a helper
// inside it, though the list of running applications names that by its own bundle.
TEST_F(UninstallServiceTest, AnApplicationWithAProgramRunningInsideItIsNotRemoved) {
    writeApp(root, "Runner.app", "com.vendor.runner");
    // A bundle of its own with its own identifier, but placed below Runner.app. Removing the outer
    // bundle would pull the files from under the running helper.
    const std::string helper = "/Applications/Runner.app/Contents/Library/LoginItems/Runner Helper.app";
    writeBundle(root, helper, "com.vendor.runner.helper");
    root.writeFile(home + "/Library/Application Support/Runner/state", 10);
    const std::string program = (root / (helper + "/Contents/MacOS/tool")).string();
    // Only the helper's program is reported, not Runner's own, so nothing but its place inside the
    // bundle can hold the clean back.
    UninstallService::setRunningPrograms([program] { return std::vector<std::string>{program}; });
    ASSERT_EQ(scan().done, 1);
    tickEverything();
    const auto [screen, wardenLists] = clean();
    UninstallService::setRunningPrograms(nullptr);

    EXPECT_TRUE(fs::exists(root / (helper + "/Contents/MacOS/tool")));
    EXPECT_TRUE(fs::exists(root / (home + "/Library/Application Support/Runner/state")));
    ASSERT_EQ(screen->dones.size(), 1u);
    EXPECT_FALSE(screen->dones[0].result);
    // The note goes to the outer application, as that is the one with a row on the list.
    EXPECT_EQ(byDescription().at("/Applications/Runner.app").note,
              std::optional<std::string>(UninstallService::runningNote));
}

TEST_F(UninstallServiceTest, AProgramRunsInsideABundleOnlyBelowItsFolder) {
    const fs::path real = root.path() / "real";
    fs::create_directories(real / "Runner.app/Contents/MacOS");
    // Gives one bundle two paths. Asked for through "linked" and running from "real", it matches
    // only if the links are followed before the paths are compared, and for that the folders must
    // exist on disk.
    fs::create_symlink(real, root.path() / "linked");
    struct Case {
        std::string bundle;
        std::string program;
        bool inside;
    };
    // "Below" means after a whole folder name: "/Applications/Runner.apps/x" begins with the text
    // "/Applications/Runner.app" and still lies outside. A slash at the end of the bundle's path
    // makes no difference, and the path of the bundle itself is not something inside it.
    const Case cases[] = {
        {"/Applications/Runner.app", "/Applications/Runner.app/Contents/MacOS/Runner", true},
        {"/Applications/Runner.app/", "/Applications/Runner.app/Contents/MacOS/Runner", true},
        {"/Applications/Runner.app", "/Applications/Runner.app Helper/Contents/MacOS/x", false},
        {"/Applications/Runner.app", "/Applications/Runner.apps/x", false},
        {"/Applications/Runner.app", "/Applications/Runner.app", false},
        {"/Applications/Runner.app", "/Applications/Other.app/Contents/MacOS/Runner", false},
        // The host names a program with every link on its way followed.
        {(root.path() / "linked/Runner.app").string(), (real / "Runner.app/Contents/MacOS/Runner").string(),
         true},
    };
    // An unrelated program stands first in the list, so the search has to go on past an entry that
    // does not match.
    for (const Case& c : cases)
        EXPECT_EQ(UninstallService::runsInside(c.bundle, {"/bin/sh", c.program}), c.inside)
            << c.bundle << " " << c.program;
    EXPECT_FALSE(UninstallService::runsInside("/Applications/Runner.app", {}));
}

// Whatever claims an entry keeps it from the application uninstalled: a copy of that application
// wherever it runs from, another application by its name as by its identifier, a bundle a link in
// an applications folder leads to, the bundles inside an application wherever it keeps them, an
// identifier spelt in other letter case, an Info.plist in UTF-16 or one that cannot be read. One
// bundle reached by two paths is one copy.
TEST_F(UninstallServiceTest, WhatAnotherBundleClaimsStaysWithIt) {
    struct Placed {
        std::string path; // Mac path, "~" for the home
        std::string info; // the Info.plist as written
    };
    // One layout with its expected result. The bundles after the first are those whose claims are
    // tested, or helpers inside one of them.
    struct Case {
        const char* label;
        std::vector<Placed> bundles;       // the first is the one uninstalled
        std::vector<std::string> running;  // programs, Mac paths
        std::vector<std::string> data;     // entries, Mac paths
        // Used in both directions: what is named here must be offered and then gone after the
        // clean, and any other entry in data must be neither offered nor removed.
        std::set<std::string> offered;     // the data offered with the first bundle
        bool shared = false;               // its row says another copy uses its data
        bool homeApplicationsLink = false; // ~/Applications is a link to /Applications
        std::vector<std::pair<std::string, std::string>> links = {}; // Mac path, what it says
    };
    // The "~" is replaced by mac() when a path is used, so the table stays free of the home's real
    // name.
    const std::string P = "~/Library/Preferences/", C = "~/Library/Containers/",
                      S = "~/Library/Application Support/";
    // Many cases uninstall com.acme while another bundle holds something like com.acme.fooagent.
    // That container begins with com.acme and a dot, so it would go with Acme unless the nested
    // bundle's own Info.plist is read. com.acme.plist sits beside it as the control: no one else
    // claims it, so it has to be offered, which shows that the search itself works. Cases with
    // links check both directions: a link to another bundle makes a claim, a link to the
    // uninstalled one does not.
    const Case cases[] = {
        {"a copy running from the Desktop",
         {{"/Applications/Acme Notes.app", infoPlist("com.acme.notes")},
          {"~/Desktop/Acme Notes.app", infoPlist("com.acme.notes")}},
         {"~/Desktop/Acme Notes.app/Contents/MacOS/tool"},
         {C + "com.acme.notes", P + "com.acme.notes.plist", S + "Acme Notes"},
         {},
         true},
        {"a helper running inside an application in the Downloads",
         {{"/Applications/Acme.app", infoPlist("com.acme")},
          {"~/Downloads/Notes.app", infoPlist("com.acme.notes")},
          {"~/Downloads/Notes.app/Contents/Library/LoginItems/Notes Helper.app",
           infoPlist("com.acme.noteshelper")}},
         {"~/Downloads/Notes.app/Contents/Library/LoginItems/Notes Helper.app/Contents/MacOS/tool"},
         {C + "com.acme.notes", C + "com.acme.noteshelper", P + "com.acme.plist"},
         {P + "com.acme.plist"}},
        {"the application itself running",
         {{"/Applications/Tool.app", infoPlist("com.acme.tool")}},
         {"/Applications/Tool.app/Contents/MacOS/tool"},
         {C + "com.acme.tool", S + "Tool"},
         {C + "com.acme.tool", S + "Tool"}},
        {"another application of the same name in the home's Applications",
         {{"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"~/Applications/Foo.app", infoPlist("com.acme.foo.beta")}},
         {},
         {S + "Foo", P + "com.acme.foo.plist", P + "com.acme.foo.beta.plist"},
         {P + "com.acme.foo.plist"}},
        {"another application of the same name in a suite",
         {{"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/Applications/Acme Suite/Foo.app", infoPlist("com.acme.suite.foo")}},
         {},
         {S + "Foo", "/Library/Preferences/com.acme.foo.plist"},
         {"/Library/Preferences/com.acme.foo.plist"}},
        {"a login item inside another application",
         {{"/Applications/Acme.app", infoPlist("com.acme")},
          {"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/Applications/Foo.app/Contents/Library/LoginItems/Foo Helper.app",
           infoPlist("com.acme.foohelper")}},
         {},
         {C + "com.acme.foohelper", P + "com.acme.plist"},
         {P + "com.acme.plist"}},
        {"a service inside an application in the home's Applications",
         {{"/Applications/Acme.app", infoPlist("com.acme")},
          {"~/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"~/Applications/Foo.app/Contents/XPCServices/Foo Agent.xpc", infoPlist("com.acme.fooagent")}},
         {},
         {C + "com.acme.fooagent", P + "com.acme.plist"},
         {P + "com.acme.plist"}},
        {"a helper inside a framework of another application",
         {{"/Applications/Acme.app", infoPlist("com.acme")},
          {"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/Applications/Foo.app/Contents/Frameworks/Kit.framework/Versions/A/Helpers/Kit Helper.app",
           infoPlist("com.acme.kithelper")}},
         {},
         {C + "com.acme.kithelper", P + "com.acme.plist"},
         {P + "com.acme.plist"},
         false,
         false,
         {{"/Applications/Foo.app/Contents/Frameworks/Kit.framework/Versions/Current", "A"}}},
        {"the application's own helper",
         {{"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/Applications/Foo.app/Contents/Library/LoginItems/Foo Helper.app",
           infoPlist("com.acme.foo.helper")}},
         {},
         {P + "com.acme.foo.helper.plist", C + "com.acme.foo"},
         {P + "com.acme.foo.helper.plist", C + "com.acme.foo"}},
        {"an identifier in other letter case",
         {{"/Applications/Acme.app", infoPlist("com.acme")},
          {"/Applications/Acme Notes.app", infoPlist("com.acme.Notes")}},
         {},
         {P + "com.acme.notes.plist", S + "com.acme.notes", P + "com.acme.plist"},
         {P + "com.acme.plist"}},
        {"a copy whose Info.plist is UTF-16",
         {{"/Applications/Acme Notes.app", infoPlist("com.acme.notes")},
          {"~/Applications/Acme Notes.app", utf16InfoPlist("com.acme.notes")}},
         {},
         {C + "com.acme.notes", P + "com.acme.notes.plist"},
         {},
         true},
        {"a copy whose identifier cannot be read",
         {{"/Applications/Acme Notes.app", infoPlist("com.acme.notes")},
          {"~/Applications/Acme Notes.app", "<plist><dict><key>CFBundleIdentifier"}},
         {},
         {C + "com.acme.notes", S + "Acme Notes"},
         {C + "com.acme.notes"}},
        {"the home's Applications a link to the applications folder",
         {{"/Applications/Tool.app", infoPlist("com.acme.tool")}},
         {},
         {C + "com.acme.tool", S + "Tool"},
         {C + "com.acme.tool", S + "Tool"},
         false,
         true},
        {"a link in the home's Applications to a bundle a package manager keeps",
         {{"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/opt/store/bar/Bar.app", infoPlist("com.acme.foo.bar")}},
         {},
         {C + "com.acme.foo.bar", P + "com.acme.foo.plist"},
         {P + "com.acme.foo.plist"},
         false,
         false,
         {{"~/Applications/Bar.app", "/opt/store/bar/Bar.app"}}},
        {"a link in Home Manager's folder of applications",
         {{"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/opt/store/bar/Bar.app", infoPlist("com.acme.foo.bar")}},
         {},
         {C + "com.acme.foo.bar", P + "com.acme.foo.plist"},
         {P + "com.acme.foo.plist"},
         false,
         false,
         {{"~/Applications/Home Manager Apps/Bar.app", "/opt/store/bar/Bar.app"}}},
        {"Home Manager's folder of applications a link to a folder of links",
         {{"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/opt/store/bar/Bar.app", infoPlist("com.acme.foo.bar")}},
         {},
         {C + "com.acme.foo.bar", P + "com.acme.foo.plist"},
         {P + "com.acme.foo.plist"},
         false,
         false,
         {{"/opt/store/hm/Applications/Bar.app", "/opt/store/bar/Bar.app"},
          {"~/Applications/Home Manager Apps", "/opt/store/hm/Applications"}}},
        {"a link in a suite's folder",
         {{"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/opt/store/bar/Bar.app", infoPlist("com.acme.foo.bar")}},
         {},
         {C + "com.acme.foo.bar", P + "com.acme.foo.plist"},
         {P + "com.acme.foo.plist"},
         false,
         false,
         {{"/Applications/Suite/Bar.app", "/opt/store/bar/Bar.app"}}},
        {"a link of the application's name to another application",
         {{"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/opt/beta/Foo.app", infoPlist("com.acme.foo.beta")}},
         {},
         {C + "com.acme.foo.beta", S + "Foo", P + "com.acme.foo.plist"},
         {P + "com.acme.foo.plist"},
         false,
         false,
         {{"~/Applications/Foo.app", "/opt/beta/Foo.app"}}},
        {"links to the application itself",
         {{"/Applications/Tool.app", infoPlist("com.acme.tool")}},
         {},
         {C + "com.acme.tool", S + "Tool"},
         {C + "com.acme.tool", S + "Tool"},
         false,
         false,
         {{"~/Applications/Tool.app", "/Applications/Tool.app"},
          {"/Applications/Suite/Tool.app", "/Applications/Tool.app"}}},
        {"a Quick Look plug-in inside another application",
         {{"/Applications/Acme.app", infoPlist("com.acme")},
          {"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/Applications/Foo.app/Contents/Library/QuickLook/Foo.qlgenerator", infoPlist("com.acme.fooql")}},
         {},
         {C + "com.acme.fooql", P + "com.acme.plist"},
         {P + "com.acme.plist"}},
        {"a Spotlight importer inside another application",
         {{"/Applications/Acme.app", infoPlist("com.acme")},
          {"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/Applications/Foo.app/Contents/Library/Spotlight/Foo.mdimporter", infoPlist("com.acme.foomd")}},
         {},
         {C + "com.acme.foomd", P + "com.acme.plist"},
         {P + "com.acme.plist"}},
        {"a service inside another application",
         {{"/Applications/Acme.app", infoPlist("com.acme")},
          {"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/Applications/Foo.app/Contents/Library/Services/Foo.service", infoPlist("com.acme.fooservice")}},
         {},
         {C + "com.acme.fooservice", P + "com.acme.plist"},
         {P + "com.acme.plist"}},
        {"an Automator action inside another application",
         {{"/Applications/Acme.app", infoPlist("com.acme")},
          {"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/Applications/Foo.app/Contents/Library/Automator/Foo.action", infoPlist("com.acme.fooaction")}},
         {},
         {C + "com.acme.fooaction", P + "com.acme.plist"},
         {P + "com.acme.plist"}},
        {"a plug-in five levels down inside another application",
         {{"/Applications/Acme.app", infoPlist("com.acme")},
          {"/Applications/Foo.app", infoPlist("com.acme.foo")},
          {"/Applications/Foo.app/Contents/PlugIns/A.plugin/Contents/PlugIns/B.plugin/Contents/PlugIns/"
           "C.plugin/Contents/PlugIns/D.plugin/Contents/PlugIns/E.plugin",
           infoPlist("com.acme.foodeep")}},
         {},
         {C + "com.acme.foodeep", P + "com.acme.plist"},
         {P + "com.acme.plist"}},
    };
    // Only a leading "~" is replaced: "~/Library" becomes the home followed by "/Library", and a
    // path such as "/opt/store" passes unchanged.
    auto mac = [this](const std::string& path) { return path[0] == '~' ? home + path.substr(1) : path; };
    for (const Case& c : cases) {
        TempRoot tree;
        for (const Placed& b : c.bundles)
            writeBundleWithInfo(tree, mac(b.path), b.info);
        // An entry ending in ".plist" is written as a file; any other becomes a folder with one
        // file in it, so that the entry itself is a directory, as a container is.
        for (const std::string& entry : c.data) {
            if (entry.ends_with(".plist"))
                tree.writeFile(mac(entry), 10);
            else
                tree.writeFile(mac(entry) + "/data", 10);
        }
        // A target that is a Mac path lies in the tree; any other is relative to the link.
        for (const auto& [link, target] : c.links) {
            // The parents have to be made first, as a link may be the only thing in its folder. In
            // the case of the folder of links, /opt/store/hm/Applications comes into being through
            // the first link put in it, and the second link then leads there.
            fs::create_directories((tree / mac(link)).parent_path());
            fs::create_directory_symlink(target[0] == '/' ? (tree / target).string() : target,
                                         tree / mac(link));
        }
        if (c.homeApplicationsLink) {
            // Only the home is created, since the link itself must become its Applications; a
            // bundle placed there by the same case would already occupy the name and make the call
            // throw. /Applications/Tool.app can then be reached by two paths and must still count
            // as one copy.
            fs::create_directories(tree / home);
            fs::create_directory_symlink(tree / "/Applications", tree / (home + "/Applications"));
        }
        std::vector<std::string> programs;
        for (const std::string& program : c.running)
            programs.push_back((tree / mac(program)).string());
        UninstallService::setRunningPrograms([programs] { return programs; });
        ASSERT_EQ(scan().done, 1) << c.label;
        // Taken back after the scan and before the clean. In the case where the application itself
        // runs, the scan must still offer its data, and the clean that follows finds nothing
        // running and can remove the bundle.
        UninstallService::setRunningPrograms(nullptr);

        const std::string removed = mac(c.bundles.front().path);
        ASSERT_TRUE(byDescription().count(removed)) << c.label;
        std::set<std::string> offered;
        for (const std::string& entry : c.offered)
            offered.insert(mac(entry));
        // For the copy whose identifier cannot be read, the container com.acme.notes is offered
        // but the folder "Acme Notes" is not: such a bundle can still claim by its name, though
        // not by an identifier nobody can tell.
        EXPECT_EQ(leftoversOf(removed), offered) << c.label;
        // Only another copy with the same identifier brings the note. A bundle that merely claims
        // some entries takes them out of the offer without any word on the row.
        EXPECT_EQ(byDescription().at(removed).note,
                  c.shared ? std::optional<std::string>(UninstallService::sharedNote) : std::nullopt)
            << c.label;

        tickEverything(removed);
        const auto [screen, wardenLists] = clean();
        ASSERT_EQ(screen->dones.size(), 1u) << c.label;
        EXPECT_TRUE(screen->dones[0].result) << c.label;
        EXPECT_FALSE(fs::exists(tree / removed)) << c.label;
        // Equal to "not offered": an offered entry has to be gone and any other has to be there,
        // so one check catches both too much and too little.
        for (const std::string& entry : c.data)
            EXPECT_EQ(fs::exists(tree / mac(entry)), !c.offered.count(entry)) << c.label << ": " << entry;
        // Starts at 1, past the uninstalled bundle. A helper inside that bundle rightly goes with
        // it, so only bundles outside are checked; the slash keeps "Foo.app2" from counting as
        // inside "Foo.app".
        for (std::size_t i = 1; i < c.bundles.size(); ++i)
            if (!mac(c.bundles[i].path).starts_with(removed + "/")) {
                EXPECT_TRUE(fs::exists(tree / (mac(c.bundles[i].path) + "/Contents/MacOS/tool")))
                    << c.label << ": " << c.bundles[i].path;
            }
    }
}

// An application's data goes only once this clean removed its bundle: while the bundle stays (a
// link this clean does not follow, a bundle this user cannot remove and Warden does not either, a
// bundle changed since the scan) and when it is no longer where the scan listed it (moved to the
// home's Applications, before this clean or before Warden came to it), its leftovers stay too, and
// the clean names them among what it did not remove. A bundle Warden removes takes its leftovers
// with it, as a bundle removed here does.
TEST_F(UninstallServiceTest, ALeftoverGoesOnlyOnceThisCleanRemovedItsBundle) {
    // How the bundle fares between the scan and the end of the clean; each value selects a
    // different step of the test below.
    enum class Bundle { linked, wardenFails, wardenRemoves, changed, moved, movedBeforeWarden };
    struct Case {
        const char* label;
        Bundle bundle;
        bool bundleGone; // from its listed place
        bool leftoversGo;
    };
    // The two flags are separate because a missing bundle does not prove that it was removed. In
    // the two cases where it moved, its listed place is empty, yet the application still exists
    // and needs its data.
    const Case cases[] = {
        {"a link to a bundle elsewhere", Bundle::linked, false, false},
        {"a bundle Warden cannot remove", Bundle::wardenFails, false, false},
        {"a bundle Warden removes", Bundle::wardenRemoves, true, true},
        {"a bundle made anew since the scan", Bundle::changed, false, false},
        {"a bundle moved to the home's Applications", Bundle::moved, true, false},
        {"a bundle moved before Warden came to it", Bundle::movedBeforeWarden, true, false},
    };
    const std::string tool = "/Applications/Tool.app";
    const std::string movedTo = home + "/Applications/Tool.app";
    const std::string L = home + "/Library";
    const std::vector<std::string> leftovers = {L + "/Application Support/com.acme.tool",
                                                L + "/Preferences/com.acme.tool.plist",
                                                L + "/Containers/com.acme.tool"};
    for (const Case& c : cases) {
        TempRoot tree;
        if (c.bundle == Bundle::linked) {
            writeBundle(tree, "/opt/Tool.app", "com.acme.tool");
            fs::create_directories(tree / "/Applications");
            // The application's place holds a link, so the scan lists it there, while the real
            // bundle lies outside the applications folder.
            fs::create_directory_symlink(tree / "/opt/Tool.app", tree / tool);
        } else {
            writeApp(tree, "Tool.app", "com.acme.tool");
        }
        tree.writeFile(leftovers[0] + "/store", 10);
        tree.writeFile(leftovers[1], 10);
        tree.writeFile(leftovers[2] + "/Data/db", 10);
        // Needed in advance, as a rename into a folder that does not exist fails.
        fs::create_directories(tree / (home + "/Applications"));
        // This user may remove the leftovers, not the bundle; Warden removes what it is told to
        // remove, once root may again.
        const bool warden = c.bundle == Bundle::wardenFails || c.bundle == Bundle::wardenRemoves ||
                            c.bundle == Bundle::movedBeforeWarden;
        if (warden) unprivileged::share(tree.path(), tree / home, true);
        ASSERT_EQ(scan().done, 1) << c.label;
        // The full offer is asserted in each case, so a leftover that stays later was held back by
        // the clean and not missed by the scan.
        ASSERT_EQ(leftoversOf(tool), std::set<std::string>(leftovers.begin(), leftovers.end())) << c.label;
        tickEverything(tool);
        // Made again under the same name and identifier, so neither of these can tell the clean
        // that it is no longer the bundle it scanned.
        if (c.bundle == Bundle::changed) {
            fs::remove_all(tree / tool);
            writeApp(tree, "Tool.app", "com.acme.tool");
        }
        if (c.bundle == Bundle::moved) fs::rename(tree / tool, tree / movedTo);

        // Holds back Warden's part until this process has its full rights again. The script runs
        // in the same process, so while the user is unprivileged it could not remove the bundle
        // either.
        auto rootAgain = std::make_shared<cleansupport::Gate>();
        // A failed ASSERT returns from the test early; the guard opens the gate then too, so that
        // no thread stays waiting at it.
        cleansupport::OpenOnExit guard{rootAgain};
        cleansupport::ScriptedWarden scripted([&](std::size_t list, const std::vector<std::string>& urls) {
            // The bundle's list comes first; what Warden cannot find it names as not removed.
            const bool moves = c.bundle == Bundle::movedBeforeWarden && list == 0;
            const bool fails = c.bundle == Bundle::wardenFails || moves;
            cleansupport::Answer answer(fails ? urls : std::vector<std::string>{});
            // Runs later, when the gate has opened, so it holds copies of what it needs. The two
            // paths are worked out here for the same reason.
            answer.before = [rootAgain, urls, fails, moves, from = tree / tool, to = tree / movedTo] {
                rootAgain->wait();
                // Moves the bundle at the moment Warden gets to it, after the clean had already
                // found it in place. The answer then names it as not removed, although its listed
                // place is empty.
                if (moves) fs::rename(from, to);
                if (fails) return;
                // Warden is handed URL strings, not paths, so each one is turned back into a path
                // before the removal.
                for (const std::string& u : urls)
                    fs::remove_all(URL::string(u)->path());
            };
            return answer;
        });
        auto screen = std::make_shared<cleansupport::RecordingScreen>();
        {
            // Lowers the rights just for this block and only in the cases that need Warden.
            // Leaving the block restores them, which has to happen before the gate is opened.
            std::optional<unprivileged::Scope> user;
            if (warden) user.emplace();
            ASSERT_TRUE(UninstallService::cleanModule(screen)) << c.label;
            ASSERT_TRUE(MainQueue::drainUntil(
                [&] {
                    // With the gate closed, a clean that waits for Warden cannot end, so a last
                    // step of 1.0 also counts as the sign that its own pass is over. Waiting for
                    // the end alone would run into the time limit.
                    return screen->ended() || (!screen->percents.empty() && screen->percents.back() == 1.0f);
                },
                std::chrono::seconds(30)))
                << c.label;
        }
        // Opened after the block above, when the rights are back; sooner, the script's removal
        // could fail and a case that should succeed would not.
        rootAgain->open();
        ASSERT_TRUE(MainQueue::drainUntil([&] { return screen->ended(); }, std::chrono::seconds(30)))
            << c.label;
        MainQueue::drain();

        // Looks at the link itself and does not follow it, so in the linked case the question is
        // whether the entry in /Applications is still there.
        EXPECT_EQ(fs::exists(fs::symlink_status(tree / tool)), !c.bundleGone) << c.label;
        if (c.bundle == Bundle::moved || c.bundle == Bundle::movedBeforeWarden) {
            EXPECT_TRUE(fs::exists(tree / (movedTo + "/Contents/MacOS/tool"))) << c.label;
        }
        for (const std::string& leftover : leftovers)
            EXPECT_EQ(fs::exists(tree / leftover), !c.leftoversGo) << c.label << ": " << leftover;
        ASSERT_EQ(screen->dones.size(), 1u) << c.label;
        EXPECT_EQ(screen->dones[0].result, c.leftoversGo) << c.label;
        // The screen receives URLs below the root; they are turned into Mac paths to compare with
        // the lists above.
        std::set<std::string> notRemoved;
        for (const std::string& u : screen->dones[0].errorFiles)
            notRemoved.insert(HostPaths::unresolve(URL::string(u)->path()));
        // When Warden fails, the bundle and its three leftovers make four entries. When the bundle
        // has moved, only the three leftovers are named, since nothing is left at its listed
        // place, and when Warden removes it the set is empty.
        std::set<std::string> expected;
        if (!c.leftoversGo) expected.insert(leftovers.begin(), leftovers.end());
        if (!c.bundleGone) expected.insert(tool);
        EXPECT_EQ(notRemoved, expected) << c.label;
        // What stays stays listed.
        EXPECT_EQ(byDescription().at(tool).files.size(), (c.bundleGone ? 0u : 1u) + (c.leftoversGo ? 0u : 3u))
            << c.label;
    }
}
