/*
 * Drives the reporting kit through its event log and its crash reports, each test in a fresh
 * temporary folder. Events are logged and read back as JSON lines, from one thread or several.
 * Crashes happen in forked children, whose report files the parent then inspects. The kit's state
 * is shared by the whole process, so the fixture stops it after each test.
 */
#include "platform/reporting/ReportingKit.hpp"
#include "platform/reporting/CrashHandler.hpp"
#include "tests/support/JsonLines.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, not a
        // literal or a const string.
        std::string pattern = (fs::temp_directory_path() / "tidvel-reporting-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error code remove_all reports failure without throwing, which matters in a
        // destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class ReportingKitTest : public testing::Test {
protected:
    // GoogleTest calls this before the fixture's members are destroyed, so the kit stops while its
    // folder still exists. It also runs after tests that never started the kit, so stop must
    // accept that.
    void TearDown() override { ReportingKit::stop(); }
    TempFolder temp;
};

} // namespace

TEST_F(ReportingKitTest, EventsBecomeOneJsonLineEachWithTheirAttributes) {
    // Neither level exists yet, so start has to create the parent as well as the folder.
    const fs::path folder = temp.path() / "Data" / "com.korvan.Tidvel";
    ASSERT_TRUE(ReportingKit::start(folder.string()));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ReportingKit::folder(), folder.string());

    ReportingKit::logCustomEvent("ScanButtonEvent", {{"model", "MacBookPro14,1"},
                                                     {"version", "1.0.0"},
                                                     {"email", "None"},
                                                     {"title", "Junk File Scan Button"}});
    // The quote and the newline must be escaped in the file. A raw newline would split this event
    // over two lines and break the count of two below.
    ReportingKit::logCustomEvent("First Launch", {{"model", "Box \"1\"\n"}});

    // The kit is still running here, so an event has to be readable once logCustomEvent has
    // returned, without waiting for stop.
    const auto lines = readJsonLines(folder / ReportingKit::eventsFileName);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["name"], "ScanButtonEvent");
    EXPECT_EQ(lines[0]["attributes"].size(), 4u);
    EXPECT_EQ(lines[0]["attributes"]["title"], "Junk File Scan Button");
    EXPECT_TRUE(lines[0]["time"].is_number());
    EXPECT_EQ(lines[1]["name"], "First Launch");
    EXPECT_EQ(lines[1]["attributes"]["model"], "Box \"1\"\n");
}

TEST_F(ReportingKitTest, EventsBeforeStartAreDroppedAndNothingIsWritten) {
    ReportingKit::logCustomEvent("MenuButtonEvent", {{"title", "x"}});
    EXPECT_FALSE(ReportingKit::isStarted());
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(ReportingKitTest, EventsFromManyThreadsNeverInterleave) {
    ASSERT_TRUE(ReportingKit::start(temp.path().string()));
    // Titles of 5000 characters make each line long, which gives writes from different threads
    // more chance to mix if they are not kept apart.
    const std::string longTitle(5000, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &longTitle] {
            for (int i = 0; i < 50; ++i)
                ReportingKit::logCustomEvent("E" + std::to_string(t),
                                             {{"title", longTitle + std::to_string(i)}});
        });
    }
    for (auto& th : threads)
        th.join();
    const auto lines = readJsonLines(temp.path() / ReportingKit::eventsFileName);
    ASSERT_EQ(lines.size(), 400u);
    // Thread number and loop index make each event unique: thread 3 at index 17 gives "E3", the
    // long title and "17". With 8 threads of 50 events, 400 distinct keys mean that none was lost,
    // doubled or mixed.
    std::set<std::string> seen;
    for (const auto& l : lines)
        seen.insert(l["name"].get<std::string>() + l["attributes"]["title"].get<std::string>());
    EXPECT_EQ(seen.size(), 400u);
}

TEST_F(ReportingKitTest, InvalidUtf8InATitleStillGivesAValidLine) {
    ASSERT_TRUE(ReportingKit::start(temp.path().string()));
    // In UTF-8 the byte e9 opens a three-byte sequence, but a space follows, so the text is
    // invalid. The check looks only for the intact part and leaves open what replaces the bad
    // byte.
    ReportingKit::logCustomEvent("CategoryButtonEvent", {{"title", std::string("caf\xe9 Category Button")}});
    const auto lines = readJsonLines(temp.path() / ReportingKit::eventsFileName);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0]["attributes"]["title"].get<std::string>().find("Category Button"), std::string::npos);
}

TEST_F(ReportingKitTest, AFolderThatCannotBeMadeLeavesTheKitStopped) {
    // A regular file stands where a parent directory is needed, so creating "sub" below it fails
    // even for root.
    const fs::path file = temp.path() / "plain-file";
    std::ofstream(file) << "x";
    EXPECT_FALSE(ReportingKit::start((file / "sub").string()));
    EXPECT_FALSE(ReportingKit::isStarted());
}

// The child crashes for real; the parent reads what the handler left behind.
TEST_F(ReportingKitTest, ACrashWritesAReportWithSignalAndBacktraceAndStillKillsTheProcess) {
    struct Case {
        int sig;
        const char* name;
    };
    const Case cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"}};
    for (const auto& c : cases) {
        const fs::path folder = temp.path() / c.name;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The exit codes 3 and 4 mark a failed start and a signal that did not kill. Both are
        // normal exits, so WIFSIGNALED in the parent rejects them and the message shows the
        // status.
        if (pid == 0) {
            if (!ReportingKit::start(folder.string())) ::_exit(3);
            if (c.sig == SIGSEGV) {
                volatile int* nowhere = nullptr;
                *nowhere = 1;
            }
            if (c.sig == SIGABRT) std::abort();
            ::raise(c.sig);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
        // The handler has to let the original signal end the process after writing, so that a
        // waiting parent sees the true cause.
        EXPECT_EQ(WTERMSIG(status), c.sig) << c.name;

        std::vector<fs::path> reports;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().starts_with("crash-")) reports.push_back(e.path());
        // Each signal has its own folder, so exactly one report is expected, and its name must end
        // in the child's pid.
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_NE(reports[0].filename().string().find("-" + std::to_string(pid) + ".log"), std::string::npos);
        std::ifstream in(reports[0]);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(std::string("(") + c.name + ")"), std::string::npos) << text;
        EXPECT_NE(text.find("backtrace:\n"), std::string::npos);
        // At least a few frames follow the heading.
        const auto tail = text.substr(text.find("backtrace:\n") + 11);
        // The tail starts 11 characters after the match, the length of the heading with its
        // newline, so the heading's own line end is not counted.
        EXPECT_GE(std::count(tail.begin(), tail.end(), '\n'), 3) << text;
    }
}

TEST_F(ReportingKitTest, StartingWithoutTheCrashReporterLeavesSignalsAlone) {
    ASSERT_TRUE(ReportingKit::start(temp.path().string(), {}));
    EXPECT_FALSE(CrashHandler::isInstalled());
    // Started again with no stop in between: the default options must add the crash handler to a
    // kit that is already running.
    ASSERT_TRUE(ReportingKit::start(temp.path().string()));
    EXPECT_TRUE(CrashHandler::isInstalled());
    ReportingKit::stop();
    EXPECT_FALSE(CrashHandler::isInstalled());
}
