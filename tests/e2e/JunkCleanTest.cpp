// The Junk File module from end to end on the sample home: the scan and the clean run as an
// ordinary user, as Tidvel does; what that user cannot remove (the system's logs, owned by root)
// goes through Courier to Warden, installed by the kit and started on demand by the launchd
// stand-in. Afterwards exactly the ticked items are gone from the disk.

#include "app/AppModuleService.hpp"
#include "app/JunkFile/JunkFileService.hpp"
#include "tests/e2e/AppSide.hpp"
#include "tests/e2e/CleanChain.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace cleanchain;

namespace {

const AppSideFailure fail{"junk app side"};

std::size_t categoryIndex(const std::vector<Category>& categories, const std::string& title) {
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (categories[i].title == title) return i;
    return categories.size();
}

// Tidvel's side, run as a program of its own by the unprivileged user (see the test).
int junkAppSide() {
    if (auto why = openAndScan(JunkFileService::scan); !why.empty()) return fail(why);

    auto& categories = *AppModuleService::appModules()[JunkFileService::moduleIndex].categories;
    const std::size_t userCache = categoryIndex(categories, "User Cache");
    const std::size_t systemLogs = categoryIndex(categories, "System Logs");
    const std::size_t temporary = categoryIndex(categories, "Temporary Files");
    if (userCache == categories.size() || systemLogs == categories.size() || temporary == categories.size())
        return fail("a category of the sample is missing");

    // The table's own ticks, the system's logs (root's) ticked whole, the temporary files ticked,
    // and one cache of the user's taken out again.
    AppModuleService::updateState(1, JunkFileService::moduleIndex, static_cast<std::int64_t>(systemLogs), -1,
                                  -1);
    AppModuleService::updateState(1, JunkFileService::moduleIndex, static_cast<std::int64_t>(temporary), -1,
                                  -1);
    std::int64_t spared = -1;
    for (const auto& row : categories[userCache].files)
        if (row->name == "com.spotify.client") spared = row->findex;
    if (spared < 0) return fail("no Spotify cache in the sample");
    AppModuleService::updateState(0, JunkFileService::moduleIndex, static_cast<std::int64_t>(userCache),
                                  spared, std::nullopt);

    const Ticks ticks = Ticks::of(categories);
    if (ticks.gone.empty() || ticks.kept.empty()) return fail("the ticks leave nothing to compare");
    if (!ticks.rootOwned) return fail("nothing ticked belongs to root");

    if (auto why = cleanTicked(JunkFileService::cleanJunkFile, ticks); !why.empty()) return fail(why);
    // What is left in the table are the unticked rows.
    if (auto why = stillListed(categories, ticks); !why.empty()) return fail(why);
    return 0;
}

[[maybe_unused]] const bool junkAppSideAdded = childrun::add("junk-app-side", junkAppSide);

class JunkCleanTest : public ChainTest {};
} // namespace

TEST_F(JunkCleanTest, ScanTickAndCleanRemoveExactlyTheTickedItems) {
    ASSERT_NO_FATAL_FAILURE(shareSampleHome());
    const std::string& home = home_;

    // The user owns the tree; the system's logs stay root's, out of the user's reach.
    ASSERT_TRUE(giveToRoot(root_ / "/private/var/log", true));
    ASSERT_EQ(::lchown((root_ / "/private/var").c_str(), 0, 0), 0);

    installWardenForTheUser();

    const std::string syslog = (root_ / "/private/var/log/system.log").string();
    const std::string desktop = (root_ / (home + "/Desktop")).string();
    ASSERT_TRUE(onDisk(syslog));

    expectAppSidePasses("junk-app-side");

    // Root's log went through Warden; the untouched parts of the home are all there.
    EXPECT_FALSE(onDisk(syslog));
    EXPECT_TRUE(onDisk(desktop));
    EXPECT_TRUE(
        onDisk((root_ / (home + "/Pictures/Photos Library.photoslibrary/database/Photos.sqlite")).string()));
    EXPECT_GT(sample_.files.size(), 50u);
}
