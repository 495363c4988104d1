// The LargeAndOld File module from end to end on the sample home, as an ordinary user: the walk,
// ticks on a file listed in a size and an age category, and a clean in which what the user cannot
// remove (a folder of root's in the Downloads) goes through Courier to Warden. The file listed
// twice is sent once, freed once and leaves both categories; exactly the ticked files are gone.

#include "app/AppModuleService.hpp"
#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"
#include "tests/e2e/AppSide.hpp"
#include "tests/e2e/CleanChain.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace cleanchain;
using S = LargeAndOldFileService;

namespace {

constexpr std::int64_t over100M = 0, over5M = 1, year = 2;
const std::string iso = "ubuntu-20.04-desktop-amd64.iso";

const AppSideFailure fail{"large-and-old app side"};

std::int64_t findexOf(const Category& c, const std::string& name) {
    for (const auto& row : c.files)
        if (row->name == name) return row->findex;
    return -1;
}

// Tidvel's side, run as a program of its own by the unprivileged user (see the test).
int largeAndOldAppSide() {
    if (auto why = openAndScan(S::scan); !why.empty()) return fail(why);
    auto& categories = *AppModuleService::appModules()[S::moduleIndex].categories;

    // The iso ticked in both of its categories, as a file tick does; the whole "Over 5 MB"
    // category, whose old movie keeps an unticked copy among the old files.
    const std::int64_t large = findexOf(categories[over100M], iso);
    const std::int64_t old = findexOf(categories[year], iso);
    if (large < 0 || old < 0) return fail("the iso is not listed as large and as old");
    AppModuleService::updateState(1, S::moduleIndex, over100M, large, std::nullopt);
    AppModuleService::updateState(1, S::moduleIndex, year, old, std::nullopt);
    AppModuleService::updateState(1, S::moduleIndex, over5M, -1, std::nullopt);

    const Ticks ticks = Ticks::of(categories);
    if (ticks.kept.empty()) return fail("the ticks leave nothing to compare");
    const auto figures = S::calculateSizeAndNumber();
    if (figures.first != ticks.goneBytes || figures.second != static_cast<std::int64_t>(ticks.gone.size()))
        return fail("the selected figures count a file twice");

    if (auto why = cleanTicked(S::cleanModule, ticks); !why.empty()) return fail(why);
    if (auto why = stillListed(categories, ticks); !why.empty()) return fail(why);
    return 0;
}

[[maybe_unused]] const bool largeAndOldAppSideAdded =
    childrun::add("large-and-old-app-side", largeAndOldAppSide);

class LargeAndOldCleanTest : public ChainTest {};

} // namespace

TEST_F(LargeAndOldCleanTest, AFileListedTwiceGoesThroughWardenOnceAndLeavesBothCategories) {
    ASSERT_NO_FATAL_FAILURE(shareSampleHome());

    // The user owns the tree but for the Downloads folder, which root keeps: its files are out
    // of the user's reach.
    const fs::path downloads = root_ / (home_ + "/Downloads");
    const fs::path isoPath = downloads / iso;
    ASSERT_TRUE(onDisk(isoPath.string()));
    ASSERT_TRUE(giveToRoot(downloads, false));
    installWardenForTheUser();

    expectAppSidePasses("large-and-old-app-side");
    EXPECT_FALSE(onDisk(isoPath.string()));
    EXPECT_TRUE(onDisk((downloads / "photos-2024.zip").string()));
}
