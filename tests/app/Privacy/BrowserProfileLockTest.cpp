/*
 * Checks when a browser counts as holding its profile, and that a clean leaves the stores of such
 * a browser alone. Each case builds a temporary root, makes it the host root, fills it with the
 * same fixture processes and then places a lock that names one of them or is held by a helper. The
 * first test puts the question to BrowserProfileLock and to PrivacyService, which must agree. The
 * second goes the whole way: scan, tick, clean, and compare the bytes of every file.
 */
#include "app/Privacy/BrowserProfileLock.hpp"

#include "app/Privacy/PrivacyService.hpp"
#include "platform/host/HostRoot.hpp"
#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/Privacy/CleanerSupport.hpp"
#include "tests/support/HeldRecordLock.hpp"
#include "tests/support/ProcessFixture.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;

namespace {

// One level above browserstores::chromeFolder(), which ends in "/Default": SingletonLock lies
// here, beside the profiles and not in one.
std::string chromeData() {
    return browserstores::userFolder() + "/Library/Application Support/Google/Chrome";
}

// The process ids of the fixture process list below.
enum : long {
    chrome = 4100,
    chromium = 4101,
    bundledChrome = 4102,
    firefox = 4110,
    shell = 4120,
    renamedChrome = 4130,
    backup = 4131,
    chromeThread = 4150,
    // No fixture process gets this number, so a lock naming it points at nothing.
    ended = 4199,
};

// The host's processes as a root's proc/ shows them: browsers under their hosts' program names,
// programs that are none, a thread of Chrome's and, under a name of its own, a browser that has
// its data folder's files open.
void processes(const TempRoot& root) {
    // Open files are given by their place inside the temporary root, not by the Mac path, so the
    // root is part of this text.
    const std::string data = (root / chromeData()).string();
    fixtureProcess(root.path(), chrome, "/opt/google/chrome/chrome");
    fixtureProcess(root.path(), chromium, "/usr/lib/chromium/chromium-browser");
    fixtureProcess(root.path(), bundledChrome,
                   "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome");
    fixtureProcess(root.path(), firefox, "/usr/lib/firefox-esr/firefox-esr");
    fixtureProcess(root.path(), shell, "/usr/bin/bash", {"/dev/pts/0"});
    // The program's name tells nothing here; only the open History file below the data folder
    // marks it as a browser.
    fixtureProcess(root.path(), renamedChrome, "/opt/browser/web", {data + "/Default/History", "/dev/null"});
    // The open file is in ".../Google/ChromeBackup", which starts with the data folder's text but
    // lies beside it. Comparing without the closing slash would take rsync for a browser.
    fixtureProcess(root.path(), backup, "/usr/bin/rsync", {data + "Backup/History"});
    // The last argument makes this a thread of process 4100. Its program is Chrome's, so a check
    // of the program alone would accept it.
    fixtureProcess(root.path(), chromeThread, "/opt/google/chrome/chrome", {}, chrome);
    // This program reads the stores: it is no browser, whatever lock names it.
    fixtureProcess(root.path(), ::getpid(), "/usr/libexec/tidvel/Tidvel", {data + "/Default/History"});
}

} // namespace

// A browser holds its profile while it runs, under whatever name it was started. Chrome's lock
// counts while the process it names runs a browser's program; Firefox leaves its link behind at
// every quit, and only the record lock on ".parentlock" tells that it runs.
TEST(BrowserProfileLockTest, ABrowserHoldsItsProfileWhileItRuns) {
    struct Case {
        const char* what;
        const char* word;
        std::function<std::shared_ptr<void>(const TempRoot&)> make; // what it returns lives with the case
        bool held;
    };
    // The lock is the link's own text: the target is no file, and creating a link does not need it
    // to exist. Nothing has to be kept alive, hence the null result.
    auto link = [](const std::string& target, const std::string& macPath) {
        return [target, macPath](const TempRoot& root) -> std::shared_ptr<void> {
            fs::create_symlink(target, root / macPath);
            return nullptr;
        };
    };
    // Process 4100 gives "tidvel-host-4100". The host name has a dash of its own, so the number is
    // what follows the last dash, and the bare "tidvel-host" in the table has none.
    auto chromeLink = [&](long pid) {
        return link("tidvel-host-" + std::to_string(pid), chromeData() + "/SingletonLock");
    };
    const std::string profile = browserstores::firefoxProfile();
    auto firefoxLink = [&](const std::string& pid) { return link("127.0.0.1:" + pid, profile + "/lock"); };
    // The lock is held as long as the returned object lives. A shared_ptr<void> still runs the
    // right destructor, so it is released when the case ends.
    auto parentLock = [profile](const TempRoot& root) {
        return std::make_shared<HeldRecordLock>(root / (profile + "/.parentlock"));
    };
    const std::string self = std::to_string(::getpid());
    const Case cases[] = {
        {"no lock", "Chrome", [](const TempRoot&) { return nullptr; }, false},
        {"Chrome's link names a Chrome", "Chrome", chromeLink(chrome), true},
        {"Chrome's link names a Chromium under its long name", "Chrome", chromeLink(chromium), true},
        {"Chrome's link names a Chrome in its bundle", "Chrome", chromeLink(bundledChrome), true},
        {"Chrome's link names a browser of another name with the data folder open", "Chrome",
         chromeLink(renamedChrome), true},
        {"the word in other letter case", "chrome", chromeLink(chrome), true},
        {"Chrome's link names a program that is no browser", "Chrome", chromeLink(shell), false},
        {"Chrome's link names a program with a file beside the data folder open", "Chrome",
         chromeLink(backup), false},
        {"Chrome's link names this program, which has the stores open", "Chrome", chromeLink(::getpid()),
         false},
        {"Chrome's link names Firefox", "Chrome", chromeLink(firefox), false},
        {"Chrome's link names a thread of a Chrome", "Chrome", chromeLink(chromeThread), false},
        {"Chrome's link names an ended process", "Chrome", chromeLink(ended), false},
        {"Chrome's link names no process", "Chrome", link("tidvel-host", chromeData() + "/SingletonLock"),
         false},
        {"Chrome's link names process 0", "Chrome", chromeLink(0), false},
        {"Firefox's link left by a Firefox that quit, the number now a Firefox's", "Firefox",
         firefoxLink("+" + std::to_string(firefox)), false},
        {"Firefox's link left behind, the number now another program's", "Firefox",
         firefoxLink("+" + std::to_string(shell)), false},
        {"Firefox's link left behind, the number now this program's", "Firefox", firefoxLink("+" + self),
         false},
        {"Firefox's link names an ended process", "Firefox", firefoxLink("+" + std::to_string(ended)), false},
        {"Firefox's link of the kind without a record lock names a Firefox", "Firefox",
         firefoxLink(std::to_string(firefox)), true},
        {"Firefox's link of the kind without a record lock names another program", "Firefox",
         firefoxLink(std::to_string(shell)), false},
        {"Firefox's parent lock left by a browser that quit", "Firefox",
         [profile](const TempRoot& root) {
             // The file exists but nobody holds a lock on it, so its presence alone must not
             // count.
             root.writeFile(profile + "/.parentlock", "");
             return nullptr;
         },
         false},
        {"Firefox's parent lock held", "Firefox", parentLock, true},
        {"Firefox's parent lock held, its link left behind", "Firefox",
         [&](const TempRoot& root) {
             // The link names an ended process and would give "not held" by itself; the record
             // lock must still win.
             firefoxLink("+" + std::to_string(ended))(root);
             return parentLock(root);
         },
         true},
        {"Safari keeps no lock", "Safari", chromeLink(chrome), false},
    };
    PrivacyService::setRunningCheck(nullptr);
    for (const Case& c : cases) {
        TempRoot root;
        const HostRoot::Scope host(root.path().string());
        processes(root);
        // Both folders must exist before make runs, as a link or lock file cannot be created in a
        // missing folder.
        root.makeFolder(chromeData() + "/Default");
        root.makeFolder(profile);
        // Declared after root, the holder is destroyed first, so the lock is gone before the
        // temporary folder is.
        const std::shared_ptr<void> holder = c.make(root);
        EXPECT_EQ(BrowserProfileLock::isHeld(c.word), c.held) << c.what;
        // Every case has Chrome and Firefox among its processes, yet "no lock" expects false: a
        // browser in the process list is not enough without a lock on this profile.
        EXPECT_EQ(PrivacyService::isBrowserRunning(c.word), c.held) << c.what;
    }
}

// Started under a name the running check does not know, a browser still holds its profile: its
// stores are left as they are, and what was ticked stays, counted as failed.
TEST(BrowserProfileLockTest, ACleanLeavesTheStoresOfABrowserThatHoldsItsProfile) {
    struct Case {
        // The category's index, 0 for Chrome and 1 for Firefox; it goes to the scan and must match
        // the clean function called below.
        std::int64_t ci;
        const char* word;
    };
    const Case cases[] = {{0, "Chrome"}, {1, "Firefox"}};
    for (const Case& c : cases) {
        TempRoot root;
        browserstores::make(root);
        const HostRoot::Scope host(root.path().string());
        processes(root);
        // Declared outside the branch so that the lock lasts through the clean. It stays null for
        // Chrome, whose link needs no holder.
        std::unique_ptr<HeldRecordLock> parentLock;
        if (c.ci == 0)
            fs::create_symlink("tidvel-host-" + std::to_string(renamedChrome),
                               root / (chromeData() + "/SingletonLock"));
        else
            parentLock =
                std::make_unique<HeldRecordLock>(root / (browserstores::firefoxProfile() + "/.parentlock"));
        // The scan runs with the profile already held and must still list the records, since only
        // the clean is refused.
        Category& category = cleaning::scanned(c.ci);
        std::int64_t ticked = 0;
        for (const auto& row : category.files) {
            cleaning::tick(category, row);
            // Failures are counted by record, so the children are added up and not the kind rows.
            ticked += static_cast<std::int64_t>(row->children.size());
        }
        // With nothing ticked, the zero totals and the unchanged files below would prove nothing.
        ASSERT_GT(ticked, 0) << c.word;
        const auto before = browserstores::contents(root.path());
        PrivacyService::setRunningCheck(nullptr);
        std::int64_t failed = 0;
        const auto totals = cleaning::run([&] {
            return c.ci == 0 ? PrivacyService::cleanChrome(0, &failed)
                             : PrivacyService::cleanFirefox(1, &failed);
        });
        EXPECT_EQ(totals, (std::pair<std::int64_t, std::int64_t>{0, 0})) << c.word;
        EXPECT_EQ(failed, ticked) << c.word;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the bytes of all files when it
        // fails.
        EXPECT_TRUE(browserstores::contents(root.path()) == before) << c.word << ": a store changed";
    }
}
