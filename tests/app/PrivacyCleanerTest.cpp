/*
 * Kills a browser clean while it is writing and checks that the database is left either untouched
 * or fully cleaned. For each store the parent ticks rows, forks a child that runs the clean, and
 * polls the journal or write-ahead file until it grows. It then sends SIGKILL and opens the store
 * itself, so SQLite's own recovery has to bring it back to a consistent state.
 */
#include "app/PrivacyCleaner.hpp"

#include "tests/app/BrowserStoresSupport.hpp"
#include "tests/app/CleanerSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Kind = PrivacyService::BowserList;
using browserstores::Db;

namespace {

TEST(PrivacyCleanerTest, AStoreKilledMidCleanIsStillWhole) {
    struct Case {
        std::int64_t ci;
        std::string store;
        std::string table;
        // What shows that the cleaner has begun writing.
        std::string sign;
    };
    TempRoot root;
    browserstores::make(root, 40000);
    const std::string chrome = (root / (browserstores::chromeFolder() + "/History")).string();
    const std::string firefox = (root / (browserstores::firefoxProfile() + "/places.sqlite")).string();
    const Case cases[] = {
        {0, chrome, "visits", chrome + "-journal"},
        {1, firefox, "moz_historyvisits", firefox + "-wal"},
    };
    for (const Case& c : cases) {
        Category& category = cleaning::scanned(c.ci);
        auto visits = cleaning::kindRow(category, Kind::Visit);
        // Row 0 stays unticked, so a finished clean leaves one row, which is the 1 accepted at the
        // end.
        std::set<std::size_t> ticks;
        for (std::size_t i = 1; i < visits->children.size(); ++i)
            ticks.insert(i);
        cleaning::tick(category, visits, ticks);
        const std::int64_t before = Db(c.store).count(c.table);
        // A file already there counts from its present size and a missing one from zero, so only
        // growth shows writing.
        const auto walSize = fs::exists(c.sign) ? fs::file_size(c.sign) : 0;

        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            cleaning::run(
                [&] { return c.ci == 0 ? PrivacyService::cleanChrome(0) : PrivacyService::cleanFirefox(1); });
            // Leaves without running the parent's destructors, which would delete the temporary
            // root under the running test.
            _exit(0);
        }
        // Killed as soon as the cleaner has begun to write.
        auto start = std::chrono::steady_clock::now();
        bool writing = false;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
            std::error_code ec;
            if (fs::exists(c.sign, ec) && fs::file_size(c.sign, ec) > walSize) {
                writing = true;
                break;
            }
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                // The child is already reaped; zero also keeps the code below from calling kill,
                // where pid 0 would mean the whole process group.
                child = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        EXPECT_TRUE(writing) << c.store << ": the cleaner ended before it could be caught";

        Db store(c.store);
        EXPECT_EQ(store.integrity(), "ok") << c.store;
        const std::int64_t after = store.count(c.table);
        EXPECT_TRUE(after == before || after == 1)
            << c.store << ": " << after << " of " << before << " rows, a clean half done";
    }
}

} // namespace
