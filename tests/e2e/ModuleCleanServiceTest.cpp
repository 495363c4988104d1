// A module clean from end to end with the real privileged chain: what this process may not remove
// goes through XPCUtil and Courier to a Warden that the kit installs into a temporary root and the
// launchd stand-in starts on demand.

#include "app/ModuleCleanService.hpp"
#include "app/AppModuleService.hpp"
#include "app/CleanProtocol.hpp"
#include "app/FolderInfo.hpp"
#include "app/XPCUtil.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/launchd/Launchd.hpp"
#include "tests/e2e/CleanChain.hpp"
#include "tests/support/LaunchdStandIn.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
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

// A ticked row as a scan lists the file: with its identity and date.
std::shared_ptr<FolderInfo> row(std::int64_t findex, const fs::path& p, std::int64_t size) {
    const URL url = URL::fileURLWithPath(p.string(), false);
    const auto values = url.resourceValues(FolderInfo::listingKeys());
    auto n = std::make_shared<FolderInfo>(
        findex, p.filename().string(), ImageHandle(), size, ColorState::white(), false,
        values ? values->contentModificationDate.value_or(Date::distantPast()) : Date::distantPast(), url);
    if (values) n->takeIdentity(*values);
    n->checked = 1;
    return n;
}

} // namespace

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
