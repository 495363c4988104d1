// The Uninstall module from end to end on the sample home: the scan and the clean run as an
// ordinary user, as Tidvel does; the application bundle and its helper items, owned by root, go
// through Courier to Warden, installed by the kit and started on demand by the launchd stand-in.
// Afterwards exactly that application and its leftovers are gone from the disk.

#include "app/AppModuleService.hpp"
#include "app/Uninstall/UninstallService.hpp"
#include "tests/e2e/AppSide.hpp"
#include "tests/e2e/CleanChain.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace cleanchain;

namespace {

constexpr const char* vault = "/Applications/Vault Keeper.app";

const AppSideFailure fail{"uninstall app side"};

// Tidvel's side, run as a program of its own by the unprivileged user (see the test).
int uninstallAppSide() {
    if (auto why = openAndScan(UninstallService::scan); !why.empty()) return fail(why);

    auto& categories = *AppModuleService::appModules()[UninstallService::moduleIndex].categories;
    std::size_t at = categories.size();
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (categories[i].description == vault) at = i;
    if (at == categories.size()) return fail("the sample's root-owned application is not offered");
    AppModuleService::updateState(1, UninstallService::moduleIndex, static_cast<std::int64_t>(at), -1, -1);

    const Ticks ticks = Ticks::of(categories);
    if (ticks.gone.size() < 4) return fail("the application has too few leftovers to show anything");
    if (!ticks.rootOwned) return fail("nothing ticked belongs to root");

    if (auto why = cleanTicked(UninstallService::cleanModule, ticks); !why.empty()) return fail(why);
    return 0;
}

[[maybe_unused]] const bool uninstallAppSideAdded = childrun::add("uninstall-app-side", uninstallAppSide);

class UninstallCleanTest : public ChainTest {};

} // namespace

TEST_F(UninstallCleanTest, UninstallRemovesARootOwnedApplicationWithItsLeftoversAndNothingElse) {
    ASSERT_NO_FATAL_FAILURE(shareSampleHome());

    // The user owns the tree; the applications folder, the bundle and the helper items stay
    // root's, as an installer leaves them.
    ASSERT_TRUE(giveToRoot(root_ / vault, true));
    for (const char* folder : {"/Applications", "/Library/LaunchDaemons", "/Library/PrivilegedHelperTools"})
        ASSERT_TRUE(giveToRoot(root_ / folder, false)) << folder;
    const fs::path helper = root_ / "/Library/PrivilegedHelperTools/com.vaultkeeper.app.helper";
    ASSERT_TRUE(giveToRoot(helper, true));
    ASSERT_TRUE(giveToRoot(root_ / "/Library/LaunchDaemons/com.vaultkeeper.app.helper.plist", true));
    const fs::path settings = root_ / (home_ + "/Library/Application Support/Vault Keeper");
    const fs::path other = root_ / "/Applications/Tool Forge.app";
    ASSERT_TRUE(onDisk(helper.string()) && onDisk(settings.string()) && onDisk(other.string()));

    installWardenForTheUser();

    expectAppSidePasses("uninstall-app-side");

    EXPECT_FALSE(onDisk((root_ / vault).string()));
    EXPECT_FALSE(onDisk(helper.string()));
    EXPECT_FALSE(onDisk(settings.string()));
    EXPECT_TRUE(onDisk(other.string()));
    EXPECT_TRUE(onDisk((root_ / "/Library/LaunchDaemons").string()));
}
