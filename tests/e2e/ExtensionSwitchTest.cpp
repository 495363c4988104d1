// The Extensions module from end to end on the sample home: an ordinary user scans and switches a
// root-owned item off and on again, as Tidvel does; the moves go through Courier to Warden,
// installed by the kit and started on demand by the launchd stand-in. After each step the item is
// where its switch says, and a move that would take the place of an item of the same name fails
// and leaves both where they were.

#include "app/AppModuleService.hpp"
#include "app/Extensions/ExtensionService.hpp"
#include "app/Extensions/ExtensionSwitches.hpp"
#include "app/FolderInfo.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "tests/e2e/AppSide.hpp"
#include "tests/e2e/CleanChain.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace cleanchain;

namespace {

constexpr const char* previewer = "/Library/QuickLook/Office.qlgenerator";
constexpr const char* previewerOff = "/Library/QuickLook Display/Office.qlgenerator";
constexpr const char* plugIn = "/Library/Internet Plug-Ins/Flash Player.plugin";
constexpr const char* plugInTwin = "/Library/Internet Plug-Ins Display/Flash Player.plugin";

const AppSideFailure fail{"extensions app side"};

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
    if (auto why = openAndScan(ExtensionService::scan); !why.empty()) return fail(why);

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

class ExtensionSwitchTest : public ChainTest {};

} // namespace

TEST_F(ExtensionSwitchTest, AnOrdinaryUserSwitchesARootOwnedItemOffAndOnThroughWarden) {
    ASSERT_NO_FATAL_FAILURE(shareSampleHome());

    // The user owns the tree; the system's extension folders stay root's, as the system leaves
    // them, so only Warden can move what lies in them.
    ASSERT_TRUE(giveToRoot(root_ / "/Library", false));
    root_.writeFile(std::string(plugInTwin) + "/Contents/Info.plist", "the twin already switched off");
    for (const char* folder :
         {"/Library/QuickLook", "/Library/Internet Plug-Ins", "/Library/Internet Plug-Ins Display"})
        ASSERT_TRUE(giveToRoot(root_ / folder, true)) << folder;
    ASSERT_FALSE(onDisk((root_ / "/Library/QuickLook Display").string()));
    const fs::path plist = root_ / (std::string(plugIn) + "/Contents/Info.plist");
    const std::string plugInPlist = contents(plist);

    installWardenForTheUser();

    expectAppSidePasses("extensions-app-side");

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
