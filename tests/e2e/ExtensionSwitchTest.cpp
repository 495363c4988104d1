// The Extensions module from end to end on the sample home: an ordinary user scans and switches a
// root-owned item off and on again, as Tidvel does; the moves go through Courier to Warden,
// installed by the kit and started on demand by the launchd stand-in. After each step the item is
// where its switch says, and a move that would take the place of an item of the same name fails
// and leaves both where they were.

#include "app/AppModuleService.hpp"
#include "app/ExtensionService.hpp"
#include "app/ExtensionSwitches.hpp"
#include "app/FolderInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "tests/e2e/CleanChain.hpp"
#include "tests/support/ChildRun.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace cleanchain;

namespace {

constexpr const char* previewer = "/Library/QuickLook/Office.qlgenerator";
constexpr const char* previewerOff = "/Library/QuickLook Display/Office.qlgenerator";
constexpr const char* plugIn = "/Library/Internet Plug-Ins/Flash Player.plugin";
constexpr const char* plugInTwin = "/Library/Internet Plug-Ins Display/Flash Player.plugin";

int fail(const std::string& why) {
    std::fprintf(stderr, "extensions app side: %s\n", why.c_str());
    return 1;
}

std::shared_ptr<FolderInfo> rowNamed(const std::string& name) {
    for (const Category& c : *AppModuleService::appModules()[ExtensionService::moduleIndex].categories)
        for (const auto& row : c.files)
            if (row->name == name) return row;
    return nullptr;
}

bool ownedByRoot(const std::string& macPath) {
    struct stat st {};
    return ::lstat(HostPaths::resolve(macPath).c_str(), &st) == 0 && st.st_uid == 0;
}

// One switch as the row's switch makes it; the outcome once the module table has it.
std::optional<ExtensionSwitches::Outcome> switchRow(ExtensionSwitches& switches, const URL& url) {
    std::optional<ExtensionSwitches::Outcome> ended;
    if (!switches.request(url, [&ended](const ExtensionSwitches::Outcome& o) { ended = o; })) return ended;
    if (switches.request(url, {})) return std::nullopt;
    MainQueue::drainUntil([&] { return ended.has_value(); }, std::chrono::milliseconds(60000));
    return ended;
}

// Tidvel's side, run as a program of its own by the unprivileged user (see the test).
int extensionsAppSide() {
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    if (!bundle) return fail("no bundle");
    Bundle::setMain(*bundle);
    MainQueue::drain();

    std::atomic<bool> scanned{false};
    DispatchQueue::global().async(
        [&scanned] { ExtensionService::scan({}, {}, [&scanned] { scanned = true; }); });
    if (!MainQueue::drainUntil([&] { return scanned.load(); }, std::chrono::milliseconds(60000)))
        return fail("the scan did not end");

    auto row = rowNamed("Office.qlgenerator");
    if (!row) return fail("the root-owned previewer is not listed");
    if (ExtensionService::isSwitchedOff(row->url))
        return fail("the previewer is shown off before the switch");
    if (!ownedByRoot(previewer)) return fail("the previewer is not root's");
    const std::string host = HostPaths::resolve(previewer);
    if (::rename(host.c_str(), (host + ".moved").c_str()) == 0)
        return fail("the user could move root's item");

    ExtensionSwitches switches;
    auto off = switchRow(switches, row->url);
    if (!off) return fail("switching off did not end, or a second click was sent");
    if (!off->moved) return fail("not switched off: " + ExtensionSwitches::failureText(*off));
    if (row->url.path() != HostPaths::resolve(previewerOff) || !ExtensionService::isSwitchedOff(row->url))
        return fail("the row was not re-pointed off: " + row->url.absoluteString());
    if (onDisk(HostPaths::resolve(previewer)) || !ownedByRoot(previewerOff))
        return fail("the previewer is not in the Display folder");

    auto on = switchRow(switches, row->url);
    if (!on || !on->moved) return fail("not switched on again");
    if (row->url.path() != HostPaths::resolve(previewer) || ExtensionService::isSwitchedOff(row->url))
        return fail("the row was not re-pointed on: " + row->url.absoluteString());
    if (!ownedByRoot(previewer) || onDisk(HostPaths::resolve(previewerOff)))
        return fail("the previewer is not back in its folder");

    // Its twin waits in the Display folder: the switch fails, the row stays, the user is told.
    auto twinned = rowNamed("Flash Player.plugin");
    if (!twinned || !ownedByRoot(plugIn)) return fail("the root-owned plug-in is not listed");
    const std::string before = twinned->url.absoluteString();
    auto refused = switchRow(switches, twinned->url);
    if (!refused) return fail("the refused switch did not end");
    if (refused->moved) return fail("Warden moved an item over one of the same name");
    if (twinned->url.absoluteString() != before) return fail("a failed move re-pointed the row");
    if (ExtensionSwitches::failureText(*refused).empty()) return fail("a failed move says nothing");
    if (switches.movesRunning() != 0) return fail("a switch stays disabled");
    return 0;
}

[[maybe_unused]] const bool extensionsAppSideAdded = childrun::add("extensions-app-side", extensionsAppSide);

std::string contents(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void rootsTree(const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), 0, 0), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0) << path;
    for (auto it = fs::recursive_directory_iterator(path); it != fs::recursive_directory_iterator(); ++it)
        ASSERT_EQ(::lchown(it->path().c_str(), 0, 0), 0);
}

class ExtensionSwitchTest : public ChainTest {};

} // namespace

TEST_F(ExtensionSwitchTest, AnOrdinaryUserSwitchesARootOwnedItemOffAndOnThroughWarden) {
    const passwd* nobody = ::getpwuid(unprivileged::uid);
    ASSERT_NE(nobody, nullptr);
    const std::string home = nobody->pw_dir && *nobody->pw_dir ? nobody->pw_dir : "/nonexistent";
    SampleHome::make(root_.path(), home);

    // The user owns the tree; the system's extension folders stay root's, as the system leaves
    // them, so only Warden can move what lies in them.
    unprivileged::share(root_.path(), root_.path(), true);
    ASSERT_EQ(::lchown((root_ / "/Library").c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod((root_ / "/Library").c_str(), 0755), 0);
    root_.writeFile(std::string(plugInTwin) + "/Contents/Info.plist", "the twin already switched off");
    for (const char* folder :
         {"/Library/QuickLook", "/Library/Internet Plug-Ins", "/Library/Internet Plug-Ins Display"})
        rootsTree(root_ / folder);
    ASSERT_FALSE(onDisk((root_ / "/Library/QuickLook Display").string()));
    const fs::path plist = root_ / (std::string(plugIn) + "/Contents/Info.plist");
    const std::string plugInPlist = contents(plist);

    installWardenForTheUser();

    EXPECT_EQ(runAsUser("extensions-app-side"), 0) << "the app side reported a failure (see its line above)";

    // Back where it started, its folder's " Display" sibling made by Warden and left empty.
    EXPECT_TRUE(onDisk((root_ / previewer).string()));
    EXPECT_TRUE(onDisk((root_ / (std::string(previewer) + "/Contents/Info.plist")).string()));
    EXPECT_TRUE(fs::is_directory(root_ / "/Library/QuickLook Display"));
    EXPECT_TRUE(fs::is_empty(root_ / "/Library/QuickLook Display"));
    // Neither twin took the other's place.
    EXPECT_EQ(contents(plist), plugInPlist);
    EXPECT_EQ(contents(root_ / (std::string(plugInTwin) + "/Contents/Info.plist")),
              "the twin already switched off");
}
