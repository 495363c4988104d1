// The Uninstall module from end to end on the sample home: the scan and the clean run as an
// ordinary user, as Tidvel does; the application bundle and its helper items, owned by root, go
// through Courier to Warden, installed by the kit and started on demand by the launchd stand-in.
// Afterwards exactly that application and its leftovers are gone from the disk.

#include "app/AppModuleService.hpp"
#include "app/Uninstall/UninstallService.hpp"
#include "tests/e2e/AppSide.hpp"
#include "tests/e2e/CleanChain.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <set>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace cleanchain;

namespace {

constexpr const char* vault = "/Applications/Vault Keeper.app";

const AppSideFailure fail{"uninstall app side"};

// Scans as Tidvel does and ticks the sample's root-owned application whole; gives why it could
// not, or "".
std::string scanAndTickTheVault(std::size_t& at) {
    if (auto why = openAndScan(UninstallService::scan); !why.empty()) return why;
    auto& categories = *AppModuleService::appModules()[UninstallService::moduleIndex].categories;
    at = categories.size();
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (categories[i].description == vault) at = i;
    if (at == categories.size()) return "the sample's root-owned application is not offered";
    AppModuleService::updateState(1, UninstallService::moduleIndex, static_cast<std::int64_t>(at), -1, -1);
    return "";
}

// Tidvel's side, run as a program of its own by the unprivileged user (see the test).
int uninstallAppSide() {
    std::size_t at = 0;
    if (auto why = scanAndTickTheVault(at); !why.empty()) return fail(why);
    auto& categories = *AppModuleService::appModules()[UninstallService::moduleIndex].categories;

    const Ticks ticks = Ticks::of(categories);
    if (ticks.gone.size() < 4) return fail("the application has too few leftovers to show anything");
    if (!ticks.rootOwned) return fail("nothing ticked belongs to root");

    if (auto why = cleanTicked(UninstallService::cleanModule, ticks); !why.empty()) return fail(why);
    return 0;
}

[[maybe_unused]] const bool uninstallAppSideAdded = childrun::add("uninstall-app-side", uninstallAppSide);

// Tidvel's side when the application's bundle cannot be removed: the clean says it removed
// neither the bundle nor any of its leftovers, and every leftover is still on disk.
int uninstallKeptAppSide() {
    std::size_t at = 0;
    if (auto why = scanAndTickTheVault(at); !why.empty()) return fail(why);
    auto& categories = *AppModuleService::appModules()[UninstallService::moduleIndex].categories;
    std::set<std::string> rows;
    for (const auto& row : categories[at].files)
        rows.insert(row->url.absoluteString());
    if (rows.size() < 4) return fail("the application has too few leftovers to show anything");

    std::shared_ptr<CleanRecorder> report;
    const std::string why = runClean(UninstallService::cleanModule, &report);
    if (why.empty()) return fail("the clean said all went");
    if (!report->installError.empty()) return fail(why);
    const std::set<std::string> notRemoved(report->errorFiles.begin(), report->errorFiles.end());
    for (const std::string& row : rows)
        if (!notRemoved.count(row)) {
            std::string named;
            for (const std::string& u : notRemoved)
                named += " " + u;
            return fail("not named among what was not removed: " + row + "; named:" + named);
        }
    for (const auto& row : categories[at].files)
        if (!onDisk(row->url.path())) return fail("removed although its bundle stayed: " + row->url.path());
    return 0;
}

[[maybe_unused]] const bool uninstallKeptAppSideAdded =
    childrun::add("uninstall-kept-app-side", uninstallKeptAppSide);

// Keeps a file from being removed, even by root, while it lives.
class Immutable {
public:
    explicit Immutable(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY)) {
        int flags = 0;
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~Immutable() {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            (void)::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

constexpr const char* helperTool = "/Library/PrivilegedHelperTools/com.vaultkeeper.app.helper";

class UninstallCleanTest : public ChainTest {
protected:
    // The user owns the tree; the applications folder, the bundle and the helper items stay
    // root's, as an installer leaves them.
    void shareTheSampleWithARootOwnedApplication() {
        ASSERT_NO_FATAL_FAILURE(shareSampleHome());
        ASSERT_TRUE(giveToRoot(root_ / vault, true));
        for (const char* folder :
             {"/Applications", "/Library/LaunchDaemons", "/Library/PrivilegedHelperTools"})
            ASSERT_TRUE(giveToRoot(root_ / folder, false)) << folder;
        ASSERT_TRUE(giveToRoot(root_ / helperTool, true));
        ASSERT_TRUE(giveToRoot(root_ / "/Library/LaunchDaemons/com.vaultkeeper.app.helper.plist", true));
    }
};

} // namespace

TEST_F(UninstallCleanTest, UninstallRemovesARootOwnedApplicationWithItsLeftoversAndNothingElse) {
    ASSERT_NO_FATAL_FAILURE(shareTheSampleWithARootOwnedApplication());
    const fs::path helper = root_ / helperTool;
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

// A root-owned application holding a file that not even root may remove: Warden cannot remove
// the bundle, so the clean leaves the application's data, its root-owned helper items and the
// user's own files alike, and names them all among what was not removed.
TEST_F(UninstallCleanTest, AnApplicationWardenCannotRemoveKeepsEveryLeftover) {
    ASSERT_NO_FATAL_FAILURE(shareTheSampleWithARootOwnedApplication());
    const fs::path helper = root_ / helperTool;
    fs::path pinned;
    for (const auto& e : fs::recursive_directory_iterator(root_ / vault))
        if (e.is_regular_file()) pinned = e.path();
    ASSERT_FALSE(pinned.empty());
    const Immutable immutable(pinned);
    if (!immutable.set()) GTEST_SKIP() << "this file system keeps no immutable flag";
    const fs::path settings = root_ / (home_ + "/Library/Application Support/Vault Keeper");

    installWardenForTheUser();

    expectAppSidePasses("uninstall-kept-app-side");

    EXPECT_TRUE(onDisk(pinned.string()));
    EXPECT_TRUE(onDisk(helper.string()));
    EXPECT_TRUE(onDisk(settings.string()));
}
