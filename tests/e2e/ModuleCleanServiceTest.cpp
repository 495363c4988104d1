// A module clean from end to end with the real privileged chain: what this process may not remove
// goes through XPCUtil and Courier to a Warden that the kit installs into a temporary root and the
// launchd stand-in starts on demand.

#include "app/ModuleCleanService.hpp"
#include "app/AppModuleService.hpp"
#include "app/CleanProtocol.hpp"
#include "app/FolderInfo.hpp"
#include "app/XPCUtil.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/launchd/Launchd.hpp"
#include "tests/e2e/AppSide.hpp"
#include "tests/e2e/CleanChain.hpp"
#include "tests/support/LaunchdStandIn.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Screen : public CleanProtocol {
public:
    void progress(const std::string& text, std::int64_t size) override {
        progresses.emplace_back(text, size);
    }
    void showPercent(float p) override { percents.push_back(p); }
    void done(bool r, const std::vector<std::string>& errors, std::int64_t n, std::int64_t s) override {
        result = r;
        errorFiles = errors;
        number = n;
        size = s;
        ++ends;
    }
    void installErrorAndDeleteFile(const std::string& m, std::int64_t, std::int64_t) override {
        installError = m;
        ++ends;
    }
    void installFail(const std::string&) override {}
    void processed(const std::string&, std::int64_t) override {}
    void finished(bool, const std::vector<std::string>&) override {}

    std::vector<std::pair<std::string, std::int64_t>> progresses;
    std::vector<float> percents;
    bool result = false;
    std::vector<std::string> errorFiles;
    std::int64_t number = 0, size = 0;
    std::string installError;
    int ends = 0;
};

// A ticked row as a scan lists the file or folder: with its identity and date.
std::shared_ptr<FolderInfo> row(std::int64_t findex, const fs::path& p, std::int64_t size) {
    const URL url = URL::fileURLWithPath(p.string());
    const auto values = url.resourceValues(FolderInfo::listingKeys());
    auto n = std::make_shared<FolderInfo>(
        findex, p.filename().string(), ImageHandle(), size, ColorState::white(), false,
        values ? values->contentModificationDate.value_or(Date::distantPast()) : Date::distantPast(), url);
    if (values) n->takeIdentity(*values);
    n->checked = 1;
    return n;
}

// Users beside the requester (the unprivileged account): one who shares its group, and one whose
// files the first moves about.
constexpr uid_t kMallory = 4001, kEve = 4002;

// Folders of the requester's that a clean lists and Warden gets, as the user may not empty them,
// and whether Warden may take all they hold.
struct Listed {
    const char* what;
    const char* folder;
    bool removed;
};
const Listed listedFolders[] = {
    {"a third user's folder moved into the requester's group-writable folder", "/Users/Shared/T/Moved",
     false},
    {"a third user's folder in the requester's own folder", "/Users/Shared/T/Held", false},
    {"root's sticky folder in the requester's own folder", "/Users/Shared/T/Sticky", false},
    {"root's own folder in the requester's own folder", "/Users/Shared/T/System", true},
};

const cleanchain::AppSideFailure thirdUserFail{"third-user app side"};

// Tidvel's side, run as a program of its own by the requester: cleans the listed folders, and
// the clean names exactly those that Warden did not take whole as not removed.
int thirdUserAppSide() {
    const char* at = std::getenv("TIDVEL_ROOT");
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    if (!at || !bundle) return thirdUserFail("no root or no bundle");
    Bundle::setMain(*bundle);
    AppModuleService::appModules();
    Category listed;
    listed.state = 1;
    std::vector<std::string> stay;
    for (const auto& l : listedFolders) {
        listed.files.push_back(
            row(static_cast<std::int64_t>(listed.files.size()), std::string(at) + l.folder, 0));
        if (!l.removed) stay.push_back(listed.files.back()->url.absoluteString());
    }
    AppModuleService::appModules()[2].categories = std::vector<Category>{listed};
    auto screen = std::make_shared<Screen>();
    DispatchQueue::main().async([screen] { ModuleCleanService::cleanModule(2, screen); });
    if (!MainQueue::drainUntil([&] { return screen->ends > 0; }, 120s)) return thirdUserFail("no end");
    if (!screen->installError.empty()) return thirdUserFail("Warden: " + screen->installError);
    if (screen->result) return thirdUserFail("the clean said everything went");
    std::vector<std::string> named = screen->errorFiles;
    std::sort(named.begin(), named.end());
    std::sort(stay.begin(), stay.end());
    if (named != stay) {
        std::string text;
        for (const auto& url : named)
            text += " " + url;
        return thirdUserFail("named as not removed:" + text);
    }
    return 0;
}

[[maybe_unused]] const bool thirdUserAppSideAdded = childrun::add("third-user-app-side", thirdUserAppSide);

// Makes a folder or file of an owner with a mode; false when it could not.
bool made(const fs::path& path, uid_t owner, mode_t mode, bool folder) {
    if (folder ? ::mkdir(path.c_str(), 0700) != 0 : !(std::ofstream(path) << "theirs")) return false;
    return ::chown(path.c_str(), owner, unprivileged::gid) == 0 && ::chmod(path.c_str(), mode) == 0;
}

// Runs a rename as another user of the requester's group; true when the kernel let it.
bool renameAs(uid_t user, const fs::path& from, const fs::path& to) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged::gid) != 0 || ::setuid(user) != 0)
            ::_exit(3);
        ::_exit(::rename(from.c_str(), to.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ThirdUserCleanTest : public cleanchain::ChainTest {};

} // namespace

// The requester cannot empty the folders it lists, as something in them is not its own: the clean
// hands them to Warden, which goes below a folder only where no user but the requester and root
// can change anything. What a third user owns, or could have put there, stays with the folder
// that holds it, and the clean shows that folder as not removed; root's own files in the
// requester's own folder go.
TEST_F(ThirdUserCleanTest, WardenLeavesBelowAListedFolderWhatAThirdUserCouldChange) {
    constexpr uid_t alice = unprivileged::uid;
    installWardenForTheUser();
    unprivileged::share(root_.path(), root_.path(), false);
    const fs::path t = root_.makeFolder("/Users/Shared/T");
    const fs::path staging = root_.makeFolder("/private/tmp");
    ASSERT_EQ(::chmod(staging.c_str(), 01777), 0);
    ASSERT_EQ(::chown(t.c_str(), alice, unprivileged::gid), 0);

    // Moved: mallory puts her folder, which holds eve's, into the requester's group-writable one.
    const fs::path moved = t / "Moved";
    ASSERT_TRUE(made(moved, alice, 02775, true));
    ASSERT_TRUE(made(moved / "mine.txt", alice, 0644, false));
    ASSERT_TRUE(made(staging / "Y", kMallory, 0755, true));
    ASSERT_TRUE(made(staging / "Y/E", kEve, 0755, true));
    ASSERT_TRUE(made(staging / "Y/E/eve.txt", kEve, 0644, false));
    ASSERT_TRUE(renameAs(kMallory, staging / "Y", moved / "Y")) << "mallory could not move her folder in";
    // Held: a third user's folder in the requester's closed one.
    const fs::path held = t / "Held";
    ASSERT_TRUE(made(held, alice, 0755, true));
    ASSERT_TRUE(made(held / "a.txt", alice, 0644, false));
    ASSERT_TRUE(made(held / "Y", kMallory, 0755, true));
    ASSERT_TRUE(made(held / "Y/m.txt", kMallory, 0644, false));
    // Sticky: root's sticky folder, as one swapped in for a folder of the requester's.
    const fs::path sticky = t / "Sticky";
    ASSERT_TRUE(made(sticky, alice, 0755, true));
    ASSERT_TRUE(made(sticky / "sub", 0, 01777, true));
    ASSERT_TRUE(made(sticky / "sub/root.conf", 0, 0644, false));
    // System: root's closed folder in the requester's.
    const fs::path system = t / "System";
    ASSERT_TRUE(made(system, alice, 0755, true));
    ASSERT_TRUE(made(system / "cache", 0, 0755, true));
    ASSERT_TRUE(made(system / "cache/root.log", 0, 0644, false));

    expectAppSidePasses("third-user-app-side");

    EXPECT_TRUE(fs::exists(moved / "Y/E/eve.txt")) << listedFolders[0].what;
    EXPECT_TRUE(fs::exists(held / "Y/m.txt")) << listedFolders[1].what;
    EXPECT_TRUE(fs::exists(sticky / "sub/root.conf")) << listedFolders[2].what;
    EXPECT_FALSE(fs::exists(system)) << listedFolders[3].what;
}

TEST(ModuleCleanServiceChainTest, WardenRemovesWhatTheUserMayNot) {
    ASSERT_EQ(::geteuid(), 0u) << "the chain installs a root helper";
    ::setenv("TIDVEL_WARDEN_IDLE_SECONDS", "3", 1);
    TempRoot root;
    Bundle::setMain(*Bundle::atPath(TIDVEL_BUNDLE_DIR));
    AppModuleService::appModules();

    LaunchdStandIn launchd;
    ASSERT_TRUE(launchd.start()) << "launchd stand-in did not start";

    // As root, one request brings Courier up and has the kit install Warden.
    auto warmup = std::make_shared<cleanchain::Delegate>();
    XPCUtil::main()->operationFiles(
        {URL::fileURLWithPath((root / "/nothing").string(), false).absoluteString()}, warmup, 1);
    ASSERT_TRUE(warmup->wait());

    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const fs::path open = root.makeFolder("/Users/u/Library/Caches");
    const fs::path locked = root.makeFolder("/Library/Caches/com.system");
    const auto mine = root.writeFile("/Users/u/Library/Caches/mine.cache", 40);
    const auto systemA = root.writeFile("/Library/Caches/com.system/a.cache", 1000);
    const auto systemB = root.writeFile("/Library/Caches/com.system/b.cache", 2000);
    fs::permissions(open, fs::perms::all);
    fs::permissions(locked, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);

    Category user;
    user.state = 1;
    user.files = {row(0, mine, 40)};
    Category system;
    system.state = 1;
    system.files = {row(0, systemA, 1000), row(1, systemB, 2000)};
    AppModuleService::appModules()[2].categories = std::vector<Category>{user, system};

    auto screen = std::make_shared<Screen>();
    {
        unprivileged::Scope nobody;
        ASSERT_TRUE(nobody.active());
        ModuleCleanService::cleanModule(2, screen);
        EXPECT_TRUE(MainQueue::drainUntil([&] { return screen->ends > 0; }, 60s));
    }
    MainQueue::drain();

    EXPECT_EQ(screen->ends, 1);
    EXPECT_EQ(screen->installError, "");
    EXPECT_TRUE(screen->result);
    EXPECT_TRUE(screen->errorFiles.empty());
    EXPECT_EQ(screen->number, 3);
    EXPECT_EQ(screen->size, 3040);
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_FALSE(fs::exists(systemA));
    EXPECT_FALSE(fs::exists(systemB));
    // Warden's two items reach the screen with the sizes the rows gave them.
    int fromWarden = 0;
    for (const auto& [text, size] : screen->progresses)
        if (text.rfind("file://", 0) == 0) fromWarden += size == 1000 || size == 2000;
    EXPECT_EQ(fromWarden, 2);
    const auto& cats = *AppModuleService::appModules()[2].categories;
    EXPECT_TRUE(cats[0].files.empty());
    EXPECT_TRUE(cats[1].files.empty());
    ASSERT_FALSE(screen->percents.empty());
    EXPECT_FLOAT_EQ(screen->percents.back(), 1.f);

    launchd.stop();
}
