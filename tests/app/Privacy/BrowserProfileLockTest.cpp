#include "app/Privacy/BrowserProfileLock.hpp"

#include "app/Privacy/PrivacyService.hpp"
#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/Privacy/CleanerSupport.hpp"
#include "tests/support/HeldRecordLock.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;

namespace {

// The id of a process that has ended.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

std::string chromeData() {
    return browserstores::userFolder() + "/Library/Application Support/Google/Chrome";
}

} // namespace

// A browser holds its profile while it runs, under whatever name it was started; a link that a
// crashed browser left names a process that is gone.
TEST(BrowserProfileLockTest, ABrowserHoldsItsProfileWhileItRuns) {
    const std::string self = std::to_string(::getpid());
    const std::string ended = std::to_string(endedProcess());
    struct Case {
        const char* what;
        const char* word;
        std::function<std::shared_ptr<void>(const TempRoot&)> make; // what it returns lives with the case
        bool held;
    };
    auto link = [](const std::string& target, const std::string& macPath) {
        return [target, macPath](const TempRoot& root) -> std::shared_ptr<void> {
            fs::create_symlink(target, root / macPath);
            return nullptr;
        };
    };
    const std::string singleton = chromeData() + "/SingletonLock";
    const std::string profile = browserstores::firefoxProfile();
    const Case cases[] = {
        {"no lock", "Chrome", [](const TempRoot&) { return nullptr; }, false},
        {"Chrome's link names this process", "Chrome", link("tidvel-host-" + self, singleton), true},
        {"Chrome's link names an ended process", "Chrome", link("tidvel-host-" + ended, singleton), false},
        {"Chrome's link names no process", "Chrome", link("tidvel-host", singleton), true},
        {"the word in other letter case", "chrome", link("tidvel-host-" + self, singleton), true},
        {"Firefox's link names this process", "Firefox", link("127.0.0.1:+" + self, profile + "/lock"), true},
        {"Firefox's link names an ended process", "Firefox", link("127.0.0.1:+" + ended, profile + "/lock"),
         false},
        {"Firefox's parent lock left by a browser that quit", "Firefox",
         [profile](const TempRoot& root) {
             root.writeFile(profile + "/.parentlock", "");
             return nullptr;
         },
         false},
        {"Firefox's parent lock held", "Firefox",
         [profile](const TempRoot& root) {
             return std::make_shared<HeldRecordLock>(root / (profile + "/.parentlock"));
         },
         true},
        {"Safari keeps no lock", "Safari", link("tidvel-host-" + self, singleton), false},
    };
    for (const Case& c : cases) {
        TempRoot root;
        root.makeFolder(chromeData() + "/Default");
        root.makeFolder(profile);
        const std::shared_ptr<void> holder = c.make(root);
        EXPECT_EQ(BrowserProfileLock::isHeld(c.word), c.held) << c.what;
        EXPECT_EQ(PrivacyService::isBrowserRunning(c.word), c.held) << c.what;
    }
}

// Started under a name the running check does not know, a browser still holds its profile: its
// stores are left as they are, and what was ticked stays, counted as failed.
TEST(BrowserProfileLockTest, ACleanLeavesTheStoresOfABrowserThatHoldsItsProfile) {
    struct Case {
        std::int64_t ci;
        const char* word;
    };
    const Case cases[] = {{0, "Chrome"}, {1, "Firefox"}};
    for (const Case& c : cases) {
        TempRoot root;
        browserstores::make(root);
        std::unique_ptr<HeldRecordLock> parentLock;
        if (c.ci == 0)
            fs::create_symlink("tidvel-host-" + std::to_string(::getpid()),
                               root / (chromeData() + "/SingletonLock"));
        else
            parentLock =
                std::make_unique<HeldRecordLock>(root / (browserstores::firefoxProfile() + "/.parentlock"));
        Category& category = cleaning::scanned(c.ci);
        std::int64_t ticked = 0;
        for (const auto& row : category.files) {
            cleaning::tick(category, row);
            ticked += static_cast<std::int64_t>(row->children.size());
        }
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
        EXPECT_TRUE(browserstores::contents(root.path()) == before) << c.word << ": a store changed";
    }
}
