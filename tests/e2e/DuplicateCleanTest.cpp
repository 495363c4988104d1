// The Duplicate module from end to end on the sample home, as an ordinary user: the scan of the
// Documents folder, every group ticked but for the copy the user keeps, and a clean in which the
// copies the user cannot remove (in a music folder of root's) go through Courier to Warden.
// Exactly the ticked copies are gone, every group keeps its one copy, and the bytes freed count a
// file once: the hard link beside a kept copy frees nothing.

#include "app/AppModuleService.hpp"
#include "app/Duplicate/DuplicateService.hpp"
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
using S = DuplicateService;

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "duplicate app side: %s\n", why.c_str());
    return 1;
}

// Tidvel's side, run as a program of its own by the unprivileged user (see the test).
int duplicateAppSide() {
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    if (!bundle) return fail("no bundle");
    Bundle::setMain(*bundle);
    MainQueue::drain();

    std::atomic<bool> scanned{false};
    DispatchQueue::global().async([&scanned] { S::scan({}, {}, [&scanned] { scanned = true; }); });
    if (!MainQueue::drainUntil([&] { return scanned.load(); }, std::chrono::milliseconds(60000)))
        return fail("the scan did not end");
    auto& groups = *AppModuleService::appModules()[S::moduleIndex].categories;
    if (groups.size() != 14) return fail(std::to_string(groups.size()) + " groups instead of 14");

    // Every group ticked, then its first copy unticked, as the user does it on the screens.
    std::set<std::string> gone, kept;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        AppModuleService::updateState(1, S::moduleIndex, static_cast<std::int64_t>(g), -1, -1);
        AppModuleService::updateState(0, S::moduleIndex, static_cast<std::int64_t>(g), 0, std::nullopt);
        for (const auto& row : groups[g].files)
            (row->checked == 1 ? gone : kept).insert(row->url.path());
    }
    const std::vector<S::ListedFile> ticked = S::tickedFiles(groups);
    const std::int64_t expected = S::freedSize(groups);

    auto recorder = std::make_shared<CleanRecorder>();
    DispatchQueue::main().async([recorder] { S::cleanDuplicate(recorder); });
    if (!MainQueue::drainUntil([&] { return recorder->ended; }, std::chrono::milliseconds(120000)))
        return fail("the clean did not end");
    if (!recorder->installError.empty()) return fail("Warden: " + recorder->installError);
    if (!recorder->result)
        return fail(std::to_string(recorder->errorFiles.size()) + " items were not removed");
    if (recorder->number != static_cast<std::int64_t>(gone.size()))
        return fail("removed " + std::to_string(recorder->number) + " items of " +
                    std::to_string(gone.size()));
    for (const auto& p : gone)
        if (onDisk(p)) return fail("still on disk: " + p);
    for (const auto& p : kept)
        if (!onDisk(p)) return fail("removed although unticked: " + p);
    const std::int64_t freed = S::freedSize(ticked);
    if (freed != expected)
        return fail("freed " + std::to_string(freed) + " bytes, ticked " + std::to_string(expected));
    if (freed >= recorder->size) return fail("the hard link beside a kept copy was counted as freed");
    return 0;
}

[[maybe_unused]] const bool duplicateAppSideAdded = childrun::add("duplicate-app-side", duplicateAppSide);

class DuplicateCleanTest : public ChainTest {};

} // namespace

TEST_F(DuplicateCleanTest, EveryGroupKeepsTheUntickedCopyAndRootsFolderGoesThroughWarden) {
    const passwd* nobody = ::getpwuid(unprivileged::uid);
    ASSERT_NE(nobody, nullptr);
    const std::string home = nobody->pw_dir && *nobody->pw_dir ? nobody->pw_dir : "/nonexistent";
    SampleHome::make(root_.path(), home);

    // The user owns the tree but for one folder of music copies, which root keeps.
    shareTree();
    const fs::path copies = root_ / (home + "/Documents/Duplicates/Music/Copies");
    ASSERT_TRUE(onDisk((copies / "Loop.wav").string()));
    ASSERT_EQ(::lchown(copies.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(copies.c_str(), 0755), 0);
    installWardenForTheUser();

    EXPECT_EQ(runAsUser("duplicate-app-side"), 0) << "the app side reported a failure (see its line above)";
    // A copy in root's folder was ticked in both of its groups; each group still has a copy.
    const fs::path music = root_ / (home + "/Documents/Duplicates/Music");
    EXPECT_EQ(int(onDisk((copies / "Loop.wav").string())) + int(onDisk((music / "Loop.wav").string())) +
                  int(onDisk((music / "Loop 2.wav").string())) +
                  int(onDisk((root_ / (home + "/Documents/Duplicates/Loop.wav")).string())),
              1);
    EXPECT_EQ(int(onDisk((copies / "Morning Song.mp3").string())) +
                  int(onDisk((music / "Morning Song.mp3").string())),
              1);
}
