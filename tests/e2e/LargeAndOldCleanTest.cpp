// The LargeAndOld File module from end to end on the sample home, as an ordinary user: the walk,
// ticks on a file listed in a size and an age category, and a clean in which what the user cannot
// remove (a folder of root's in the Downloads) goes through Courier to Warden. The file listed
// twice is sent once, freed once and leaves both categories; exactly the ticked files are gone.

#include "app/AppModuleService.hpp"
#include "app/LargeAndOldFileService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "tests/e2e/CleanChain.hpp"
#include "tests/support/ChildRun.hpp"
#include "tests/support/SampleHome.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <pwd.h>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace cleanchain;
using S = LargeAndOldFileService;

namespace {

constexpr std::int64_t over100M = 0, over5M = 1, year = 2;
const std::string iso = "ubuntu-20.04-desktop-amd64.iso";

int fail(const std::string& why) {
    std::fprintf(stderr, "large-and-old app side: %s\n", why.c_str());
    return 1;
}

std::int64_t findexOf(const Category& c, const std::string& name) {
    for (const auto& row : c.files)
        if (row->name == name) return row->findex;
    return -1;
}

// Tidvel's side, run as a program of its own by the unprivileged user (see the test).
int largeAndOldAppSide() {
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    if (!bundle) return fail("no bundle");
    Bundle::setMain(*bundle);
    MainQueue::drain();

    std::atomic<bool> scanned{false};
    DispatchQueue::global().async([&scanned] { S::scan({}, {}, [&scanned] { scanned = true; }); });
    if (!MainQueue::drainUntil([&] { return scanned.load(); }, std::chrono::milliseconds(60000)))
        return fail("the scan did not end");
    auto& categories = *AppModuleService::appModules()[S::moduleIndex].categories;

    // The iso ticked in both of its categories, as a file tick does; the whole "Over 5 MB"
    // category, whose old movie keeps an unticked copy among the old files.
    const std::int64_t large = findexOf(categories[over100M], iso);
    const std::int64_t old = findexOf(categories[year], iso);
    if (large < 0 || old < 0) return fail("the iso is not listed as large and as old");
    AppModuleService::updateState(1, S::moduleIndex, over100M, large, std::nullopt);
    AppModuleService::updateState(1, S::moduleIndex, year, old, std::nullopt);
    AppModuleService::updateState(1, S::moduleIndex, over5M, -1, std::nullopt);

    std::set<std::string> gone;
    std::int64_t goneBytes = 0;
    for (const Category& c : categories)
        for (const auto& row : c.files)
            if (row->checked == 1 && gone.insert(row->url.path()).second) goneBytes += row->size;
    std::set<std::string> kept;
    for (const Category& c : categories)
        for (const auto& row : c.files)
            if (!gone.count(row->url.path())) kept.insert(row->url.path());
    if (kept.empty()) return fail("the ticks leave nothing to compare");
    const auto figures = S::calculateSizeAndNumber();
    if (figures.first != goneBytes || figures.second != static_cast<std::int64_t>(gone.size()))
        return fail("the selected figures count a file twice");

    auto recorder = std::make_shared<CleanRecorder>();
    DispatchQueue::main().async([recorder] { S::cleanModule(recorder); });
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
        if (!onDisk(p)) return fail("removed although not ticked: " + p);
    for (const Category& c : categories)
        for (const auto& row : c.files)
            if (gone.count(row->url.path()))
                return fail("a removed file is still listed: " + row->url.path());
    return 0;
}

[[maybe_unused]] const bool largeAndOldAppSideAdded =
    childrun::add("large-and-old-app-side", largeAndOldAppSide);

class LargeAndOldCleanTest : public ChainTest {};

} // namespace

TEST_F(LargeAndOldCleanTest, AFileListedTwiceGoesThroughWardenOnceAndLeavesBothCategories) {
    const passwd* nobody = ::getpwuid(unprivileged::uid);
    ASSERT_NE(nobody, nullptr);
    const std::string home = nobody->pw_dir && *nobody->pw_dir ? nobody->pw_dir : "/nonexistent";
    SampleHome::make(root_.path(), home);

    // The user owns the tree but for the Downloads folder, which root keeps: its files are out
    // of the user's reach.
    unprivileged::share(root_.path(), root_.path(), true);
    const fs::path downloads = root_ / (home + "/Downloads");
    const fs::path isoPath = downloads / iso;
    ASSERT_TRUE(onDisk(isoPath.string()));
    ASSERT_EQ(::lchown(downloads.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(downloads.c_str(), 0755), 0);
    installWardenForTheUser();

    EXPECT_EQ(runAsUser("large-and-old-app-side"), 0)
        << "the app side reported a failure (see its line above)";
    EXPECT_FALSE(onDisk(isoPath.string()));
    EXPECT_TRUE(onDisk((downloads / "photos-2024.zip").string()));
}
