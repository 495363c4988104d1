#include "app/Controller/Right/Bottom/RunningBrowserCheck.hpp"

#include "app/Privacy/PrivacyService.hpp"
#include "app/Uninstall/UninstallService.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/host/HostRoot.hpp"
#include "tests/support/ProcessFixture.hpp"
#include "tests/support/RunningProgram.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct NoApplications : Workspace {
    std::vector<RunningApplication> runningApplications() override { return {}; }
};

// The host's running applications as the workspace reads them, less every process the test did
// not start: the user's own browsers may run on the machine.
struct StartedByTheTest : Workspace {
    std::vector<pid_t> started;
    std::vector<RunningApplication> runningApplications() override {
        std::vector<RunningApplication> apps = Workspace::runningApplications();
        std::erase_if(apps, [this](const RunningApplication& app) {
            return std::find(started.begin(), started.end(), app.processIdentifier) == started.end();
        });
        return apps;
    }
};

} // namespace

// The kernel's name of a process is cut to 15 bytes ("google-chrome-s"): a browser started under
// a longer program name is still seen running, through the list the application installs.
TEST(RunningBrowserCheckTest, ABrowserStartedUnderALongProgramNameIsSeenRunning) {
    TempRoot root;
    auto workspace = std::make_unique<StartedByTheTest>();
    StartedByTheTest& started = *workspace;
    Workspace::setShared(std::move(workspace));
    for (const char* name : {"google-chrome-stable", "chromium-browser"}) {
        EXPECT_FALSE(RunningBrowserCheck::isRunning("Chrome")) << name;
        EXPECT_EQ(RunningBrowserCheck::runningBrowserKey(), std::nullopt) << name;
        RunningProgram browser(root.path() / "opt" / name);
        ASSERT_GT(browser.pid(), 0) << name;
        started.started = {browser.pid()};
        EXPECT_TRUE(RunningBrowserCheck::isRunning("Chrome")) << name;
        EXPECT_EQ(RunningBrowserCheck::runningBrowserKey(),
                  std::optional<std::string>("close_chrome_browser"))
            << name;
        PrivacyService::setRunningCheck(RunningBrowserCheck::isRunning);
        EXPECT_TRUE(PrivacyService::isBrowserRunning("Chrome")) << name;
        PrivacyService::setRunningCheck(nullptr);
    }
    Workspace::setShared(nullptr);
}

// A login item inside an application goes by its own bundle's name in the list, but its program
// file lies inside the application: the application runs.
TEST(RunningBrowserCheckTest, AProgramInsideAnApplicationIsListedByItsFile) {
    TempRoot root;
    const fs::path bundle = root / "/Applications/Runner.app";
    const fs::path program =
        bundle / "Contents/Library/LoginItems/Runner Helper.app/Contents/MacOS/Runner Helper";
    EXPECT_FALSE(UninstallService::runsInside(bundle.string(), RunningBrowserCheck::runningPrograms()));
    RunningProgram helper(program);
    ASSERT_GT(helper.pid(), 0);
    const std::vector<std::string> programs = RunningBrowserCheck::runningPrograms();
    EXPECT_NE(std::find(programs.begin(), programs.end(), program.string()), programs.end());
    EXPECT_TRUE(UninstallService::runsInside(bundle.string(), programs));
}

// A browser that holds its profile is asked to close, though no name in the list is a browser's.
TEST(RunningBrowserCheckTest, ABrowserHoldingItsProfileIsAskedToClose) {
    TempRoot root;
    const HostRoot::Scope host(root.path().string());
    fixtureProcess(root.path(), 4100, "/opt/google/chrome/chrome");
    Workspace::setShared(std::make_unique<NoApplications>());
    const std::string data = "/Users/" + NSUserName() + "/Library/Application Support/Google/Chrome";
    root.makeFolder(data + "/Default");
    EXPECT_EQ(RunningBrowserCheck::runningBrowserKey(), std::nullopt);
    fs::create_symlink("tidvel-host-4100", root / (data + "/SingletonLock"));
    EXPECT_EQ(RunningBrowserCheck::runningBrowserKey(), std::optional<std::string>("close_chrome_browser"));
    EXPECT_EQ(RunningBrowserCheck::runningBrowserKey(RunningBrowserCheck::Asker::dashboard),
              std::optional<std::string>("close_chrome_browser"));
    Workspace::setShared(nullptr);
}
