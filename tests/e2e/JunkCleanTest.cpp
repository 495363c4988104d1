// The Junk File module from end to end on the sample home: the scan and the clean run as an
// ordinary user, as Tidvel does; what that user cannot remove (the system's logs, owned by root)
// goes through Courier to Warden, installed by the kit and started on demand by the launchd
// stand-in. Afterwards exactly the ticked items are gone from the disk.

#include "app/AppModuleService.hpp"
#include "app/FolderInfo.hpp"
#include "app/JunkFileService.hpp"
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

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace cleanchain;

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "junk app side: %s\n", why.c_str());
    return 1;
}

std::size_t categoryIndex(const std::vector<Category>& categories, const std::string& title) {
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (categories[i].title == title) return i;
    return categories.size();
}

// Tidvel's side, run as a program of its own by the unprivileged user (see the test).
int junkAppSide() {
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    if (!bundle) return fail("no bundle");
    Bundle::setMain(*bundle);
    MainQueue::drain();

    std::atomic<bool> scanned{false};
    DispatchQueue::global().async(
        [&scanned] { JunkFileService::scan({}, {}, [&scanned] { scanned = true; }); });
    if (!MainQueue::drainUntil([&] { return scanned.load(); }, std::chrono::milliseconds(60000)))
        return fail("the scan did not end");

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
    if (gone.empty() || kept.empty()) return fail("the ticks leave nothing to compare");
    if (!rootOwnedTicked) return fail("nothing ticked belongs to root");

    auto recorder = std::make_shared<CleanRecorder>();
    DispatchQueue::main().async([recorder] { JunkFileService::cleanJunkFile(recorder); });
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

    // What is left in the table are the unticked rows.
    for (const Category& c : categories)
        for (const auto& row : c.files)
            if (row->checked == 1) return fail("a cleaned row stayed in the table: " + row->url.path());
    return 0;
}

[[maybe_unused]] const bool junkAppSideAdded = childrun::add("junk-app-side", junkAppSide);

class JunkCleanTest : public ChainTest {};
} // namespace

TEST_F(JunkCleanTest, ScanTickAndCleanRemoveExactlyTheTickedItems) {
    const passwd* nobody = ::getpwuid(unprivileged::uid);
    ASSERT_NE(nobody, nullptr);
    const std::string home = nobody->pw_dir && *nobody->pw_dir ? nobody->pw_dir : "/nonexistent";
    const SampleHome sample = SampleHome::make(root_.path(), home);

    // The user owns the tree; the system's logs stay root's, out of the user's reach.
    unprivileged::share(root_.path(), root_.path(), true);
    for (auto it = fs::recursive_directory_iterator(root_ / "/private/var/log");
         it != fs::recursive_directory_iterator(); ++it)
        ASSERT_EQ(::lchown(it->path().c_str(), 0, 0), 0);
    ASSERT_EQ(::lchown((root_ / "/private/var/log").c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod((root_ / "/private/var/log").c_str(), 0755), 0);
    ASSERT_EQ(::lchown((root_ / "/private/var").c_str(), 0, 0), 0);

    installWardenForTheUser();

    const std::string syslog = (root_ / "/private/var/log/system.log").string();
    const std::string desktop = (root_ / (home + "/Desktop")).string();
    ASSERT_TRUE(onDisk(syslog));

    EXPECT_EQ(runAsUser("junk-app-side"), 0) << "the app side reported a failure (see its line above)";

    // Root's log went through Warden; the untouched parts of the home are all there.
    EXPECT_FALSE(onDisk(syslog));
    EXPECT_TRUE(onDisk(desktop));
    EXPECT_TRUE(
        onDisk((root_ / (home + "/Pictures/Photos Library.photoslibrary/database/Photos.sqlite")).string()));
    EXPECT_GT(sample.files.size(), 50u);
}
