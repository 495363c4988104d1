// The similar-image finder from end to end on the sample home's Pictures, as an ordinary user: the
// scan hashes and groups the photos, every photo of each group but its first is ticked, and the
// clean removes them, those in a folder of root's through Courier and Warden. Exactly the ticked
// photos are gone, each counted once.

#include "app/AppModuleService.hpp"
#include "app/Similar/SimilarService.hpp"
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
using S = SimilarService;

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "similar app side: %s\n", why.c_str());
    return 1;
}

// Tidvel's side, run as a program of its own by the unprivileged user (see the test).
int similarAppSide() {
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    if (!bundle) return fail("no bundle");
    Bundle::setMain(*bundle);
    MainQueue::drain();
    S::setPath(FolderInfo::getUserHomeDirectory() + "/Pictures");

    std::atomic<bool> scanned{false};
    DispatchQueue::global().async([&scanned] { S::scan({}, {}, [&scanned] { scanned = true; }); });
    if (!MainQueue::drainUntil([&] { return scanned.load(); }, std::chrono::milliseconds(60000)))
        return fail("the scan did not end");
    auto& groups = *AppModuleService::appModules()[S::moduleIndex].categories;
    if (groups.size() != 3) return fail(std::to_string(groups.size()) + " groups instead of 3");

    std::set<std::string> gone, kept;
    std::int64_t goneBytes = 0;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const auto& row : groups[g].files) {
            if (row->findex == 0) continue;
            AppModuleService::updateState(1, S::moduleIndex, static_cast<std::int64_t>(g), row->findex,
                                          std::nullopt);
            if (gone.insert(row->url.path()).second) goneBytes += row->size;
        }
    for (const Category& c : groups)
        for (const auto& row : c.files)
            if (!gone.count(row->url.path())) kept.insert(row->url.path());
    if (kept.size() != 3) return fail("the first photo of each group stays");
    const auto figures = S::calculateSizeAndNumber();
    if (figures.first != goneBytes || figures.second != static_cast<std::int64_t>(gone.size()))
        return fail("the selected figures count a photo twice");

    auto recorder = std::make_shared<CleanRecorder>();
    DispatchQueue::main().async([recorder] { S::cleanSimilar(recorder); });
    if (!MainQueue::drainUntil([&] { return recorder->ended; }, std::chrono::milliseconds(120000)))
        return fail("the clean did not end");
    if (!recorder->installError.empty()) return fail("Warden: " + recorder->installError);
    if (!recorder->result)
        return fail(std::to_string(recorder->errorFiles.size()) + " photos were not removed");
    if (recorder->number != static_cast<std::int64_t>(gone.size()))
        return fail("freed " + std::to_string(recorder->number) + " photos of " +
                    std::to_string(gone.size()));
    if (recorder->size != goneBytes) return fail("freed bytes differ from the ticked bytes");
    for (const auto& p : gone)
        if (onDisk(p)) return fail("still on disk: " + p);
    for (const auto& p : kept)
        if (!onDisk(p)) return fail("removed although not ticked: " + p);
    for (const Category& c : groups)
        for (const auto& row : c.files)
            if (gone.count(row->url.path()))
                return fail("a removed photo is still listed: " + row->url.path());
    return 0;
}

[[maybe_unused]] const bool similarAppSideAdded = childrun::add("similar-app-side", similarAppSide);

class SimilarCleanTest : public ChainTest {};

} // namespace

TEST_F(SimilarCleanTest, TheTickedLookalikesGoThoseOfRootsFolderThroughWarden) {
    const passwd* nobody = ::getpwuid(unprivileged::uid);
    ASSERT_NE(nobody, nullptr);
    const std::string home = nobody->pw_dir && *nobody->pw_dir ? nobody->pw_dir : "/nonexistent";
    SampleHome::make(root_.path(), home);

    // The user owns the tree but for one folder of photos, which root keeps.
    shareTree();
    const fs::path holiday = root_ / (home + "/Pictures/Holiday 2024");
    const fs::path brighter = holiday / "Beach brighter.jpg";
    ASSERT_TRUE(onDisk(brighter.string()));
    ASSERT_EQ(::lchown(holiday.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(holiday.c_str(), 0755), 0);
    installWardenForTheUser();

    EXPECT_EQ(runAsUser("similar-app-side"), 0) << "the app side reported a failure (see its line above)";
    EXPECT_FALSE(onDisk(brighter.string()));
    EXPECT_TRUE(onDisk((root_ / (home + "/Pictures/Forest.jpg")).string()));
}
