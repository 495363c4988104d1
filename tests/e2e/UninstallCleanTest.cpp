// The Uninstall module from end to end on the sample home: the scan and the clean run as an
// ordinary user, as Tidvel does; the application bundle and its helper items, owned by root, go
// through Courier to Warden, installed by the kit and started on demand by the launchd stand-in.
// Afterwards exactly that application and its leftovers are gone from the disk.

#include "app/AppModuleService.hpp"
#include "app/FolderInfo.hpp"
#include "app/UninstallService.hpp"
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace cleanchain;

namespace {

constexpr const char* vault = "/Applications/Vault Keeper.app";

int fail(const std::string& why) {
    std::fprintf(stderr, "uninstall app side: %s\n", why.c_str());
    return 1;
}

// Tidvel's side, run as a program of its own by the unprivileged user (see the test).
int uninstallAppSide() {
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    if (!bundle) return fail("no bundle");
    Bundle::setMain(*bundle);
    MainQueue::drain();

    std::atomic<bool> scanned{false};
    DispatchQueue::global().async(
        [&scanned] { UninstallService::scan({}, {}, [&scanned] { scanned = true; }); });
    if (!MainQueue::drainUntil([&] { return scanned.load(); }, std::chrono::milliseconds(60000)))
        return fail("the scan did not end");

    auto& categories = *AppModuleService::appModules()[UninstallService::moduleIndex].categories;
    std::size_t at = categories.size();
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (categories[i].description == vault) at = i;
    if (at == categories.size()) return fail("the sample's root-owned application is not offered");
    AppModuleService::updateState(1, UninstallService::moduleIndex, static_cast<std::int64_t>(at), -1, -1);

    std::vector<std::string> gone, kept;
    std::int64_t goneBytes = 0;
    bool rootOwnedTicked = false;
    for (const Category& c : categories) {
        for (const auto& row : c.files) {
            if (row->checked == 1) {
                gone.push_back(row->url.path());
                goneBytes += row->size;
                struct stat st {};
                if (::lstat(row->url.path().c_str(), &st) == 0 && st.st_uid == 0) rootOwnedTicked = true;
            } else {
                kept.push_back(row->url.path());
            }
        }
    }
    if (gone.size() < 4) return fail("the application has too few leftovers to show anything");
    if (!rootOwnedTicked) return fail("nothing ticked belongs to root");

    auto recorder = std::make_shared<CleanRecorder>();
    DispatchQueue::main().async([recorder] { UninstallService::cleanModule(recorder); });
    if (!MainQueue::drainUntil([&] { return recorder->ended; }, std::chrono::milliseconds(120000)))
        return fail("the clean did not end");
    if (!recorder->installError.empty()) return fail("Warden: " + recorder->installError);
    if (!recorder->result)
        return fail(std::to_string(recorder->errorFiles.size()) + " items were not removed");
    if (recorder->number != static_cast<std::int64_t>(gone.size()))
        return fail("freed " + std::to_string(recorder->number) + " items of " + std::to_string(gone.size()));
    if (recorder->size != goneBytes) return fail("freed bytes differ from the ticked bytes");

    for (const auto& p : gone)
        if (onDisk(p)) return fail("still on disk: " + p);
    for (const auto& p : kept)
        if (std::find(gone.begin(), gone.end(), p) == gone.end() && !onDisk(p))
            return fail("removed although not ticked: " + p);
    return 0;
}

[[maybe_unused]] const bool uninstallAppSideAdded = childrun::add("uninstall-app-side", uninstallAppSide);

class UninstallCleanTest : public ChainTest {};

void ownedByRoot(const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), 0, 0), 0) << path;
    if (fs::is_directory(fs::symlink_status(path))) {
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        for (auto it = fs::recursive_directory_iterator(path); it != fs::recursive_directory_iterator(); ++it)
            ASSERT_EQ(::lchown(it->path().c_str(), 0, 0), 0);
    }
}

} // namespace

TEST_F(UninstallCleanTest, UninstallRemovesARootOwnedApplicationWithItsLeftoversAndNothingElse) {
    const passwd* nobody = ::getpwuid(unprivileged::uid);
    ASSERT_NE(nobody, nullptr);
    const std::string home = nobody->pw_dir && *nobody->pw_dir ? nobody->pw_dir : "/nonexistent";
    SampleHome::make(root_.path(), home);

    // The user owns the tree; the applications folder, the bundle and the helper items stay
    // root's, as an installer leaves them.
    unprivileged::share(root_.path(), root_.path(), true);
    ownedByRoot(root_ / vault);
    for (const char* folder : {"/Applications", "/Library/LaunchDaemons", "/Library/PrivilegedHelperTools"}) {
        ASSERT_EQ(::lchown((root_ / folder).c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod((root_ / folder).c_str(), 0755), 0);
    }
    const fs::path helper = root_ / "/Library/PrivilegedHelperTools/com.vaultkeeper.app.helper";
    ownedByRoot(helper);
    ownedByRoot(root_ / "/Library/LaunchDaemons/com.vaultkeeper.app.helper.plist");
    const fs::path settings = root_ / (home + "/Library/Application Support/Vault Keeper");
    const fs::path other = root_ / "/Applications/Tool Forge.app";
    ASSERT_TRUE(onDisk(helper.string()) && onDisk(settings.string()) && onDisk(other.string()));

    installWardenForTheUser();

    EXPECT_EQ(runAsUser("uninstall-app-side"), 0) << "the app side reported a failure (see its line above)";

    EXPECT_FALSE(onDisk((root_ / vault).string()));
    EXPECT_FALSE(onDisk(helper.string()));
    EXPECT_FALSE(onDisk(settings.string()));
    EXPECT_TRUE(onDisk(other.string()));
    EXPECT_TRUE(onDisk((root_ / "/Library/LaunchDaemons").string()));
}
