#include "app/Privacy/PrivacyCleaner.hpp"

#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/app/Privacy/CleanerSupport.hpp"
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
        std::set<std::size_t> ticks;
        for (std::size_t i = 1; i < visits->children.size(); ++i)
            ticks.insert(i);
        cleaning::tick(category, visits, ticks);
        const std::int64_t before = Db(c.store).count(c.table);
        const auto walSize = fs::exists(c.sign) ? fs::file_size(c.sign) : 0;

        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            cleaning::run(
                [&] { return c.ci == 0 ? PrivacyService::cleanChrome(0) : PrivacyService::cleanFirefox(1); });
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

TEST(PrivacyCleanerTest, ABrowserThatRunsIsNotCleanedAndWhatIsTickedStaysAsFailed) {
    struct Case {
        std::int64_t ci;
        std::string word;
    };
    const Case cases[] = {{0, "Chrome"}, {1, "Firefox"}, {2, "Safari"}};
    for (const Case& c : cases) {
        TempRoot root;
        browserstores::make(root);
        Category& category = cleaning::scanned(c.ci);
        std::int64_t ticked = 0;
        std::vector<std::size_t> sizes;
        for (std::size_t i = 0; i < category.files.size(); ++i) {
            const auto& row = category.files[i];
            // One kind of each two whole, the others record by record.
            if (i % 2 == 0 || row->children.size() < 2) {
                cleaning::tick(category, row);
                ticked += static_cast<std::int64_t>(row->children.size());
            } else {
                cleaning::tick(category, row, {0, row->children.size() - 1});
                ticked += 2;
            }
            sizes.push_back(row->children.size());
        }
        ASSERT_GT(ticked, 0);
        const auto before = browserstores::contents(root.path());
        PrivacyService::setRunningCheck([&](const std::string& word) { return word == c.word; });
        std::int64_t failed = 0;
        const auto totals = cleaning::run([&] {
            return c.ci == 0   ? PrivacyService::cleanChrome(0, &failed)
                   : c.ci == 1 ? PrivacyService::cleanFirefox(1, &failed)
                               : PrivacyService::cleanSafari(2, &failed);
        });
        PrivacyService::setRunningCheck(nullptr);
        EXPECT_EQ(totals, (std::pair<std::int64_t, std::int64_t>{0, 0})) << c.word;
        EXPECT_EQ(failed, ticked) << c.word;
        EXPECT_TRUE(browserstores::contents(root.path()) == before) << c.word << ": a store changed";
        for (std::size_t i = 0; i < category.files.size(); ++i)
            EXPECT_EQ(category.files[i]->children.size(), sizes[i])
                << c.word << " " << category.files[i]->name;
    }
}

TEST(PrivacyCleanerTest, AStoreThatIsALinkIsNeitherReadNorChanged) {
    struct Case {
        std::int64_t ci;
        std::string store;
        Kind kind;
    };
    const std::string chrome = browserstores::chromeFolder();
    const std::string firefox = browserstores::firefoxProfile();
    const std::string safari = browserstores::safariFolder();
    const Case cases[] = {
        {0, chrome + "/History", Kind::Visit},        {0, chrome + "/Cookies", Kind::Cookie},
        {1, firefox + "/places.sqlite", Kind::Visit}, {1, firefox + "/formhistory.sqlite", Kind::Auto},
        {1, firefox + "/logins.json", Kind::Login},   {2, safari + "/History.db", Kind::Visit},
    };
    for (const Case& c : cases) {
        TempRoot root;
        browserstores::make(root);
        Category& category = cleaning::scanned(c.ci);
        auto records = cleaning::kindRow(category, c.kind);
        ASSERT_GE(records->children.size(), 2u) << c.store;
        // The store moves out of the browser's folder and a link to it takes its place.
        const fs::path store = root / c.store;
        const fs::path outside =
            root / (browserstores::userFolder() + "/Documents/" + store.filename().string());
        fs::create_directories(outside.parent_path());
        for (const std::string suffix : {"", "-wal"})
            if (fs::exists(store.string() + suffix))
                fs::rename(store.string() + suffix, outside.string() + suffix);
        fs::create_symlink(outside, store);
        const auto before = browserstores::contents(outside.parent_path());

        cleaning::tick(category, records, {0, 1});
        std::int64_t failed = 0;
        const auto totals = cleaning::run([&] {
            return c.ci == 0   ? PrivacyService::cleanChrome(0, &failed)
                   : c.ci == 1 ? PrivacyService::cleanFirefox(1, &failed)
                               : PrivacyService::cleanSafari(2, &failed);
        });
        EXPECT_EQ(totals.second, 0) << c.store;
        EXPECT_EQ(failed, 2) << c.store;
        cleaning::scanned(c.ci);
        EXPECT_TRUE(browserstores::contents(outside.parent_path()) == before) << c.store << " changed";
        EXPECT_TRUE(fs::is_symlink(store)) << c.store;
    }
}

} // namespace
