// The Clutter module's unused localisations from end to end on the sample home, as an ordinary
// user: the scan, a tick on a root-owned bundle's row, and a clean in which its localisation
// folders, out of the user's reach, go through Courier to Warden. Exactly the ticked folders go;
// the bundle's other folders, and folders of the same names in other bundles, stay.

#include "app/AppModuleService.hpp"
#include "app/ApplicationJunkService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "tests/e2e/CleanChain.hpp"
#include "tests/support/ChildRun.hpp"
#include "tests/support/SampleHome.hpp"
#include "tests/support/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace cleanchain;
using S = ApplicationJunkService;

namespace {

constexpr std::int64_t localisations = 2;

int fail(const std::string& why) {
    std::fprintf(stderr, "clutter app side: %s\n", why.c_str());
    return 1;
}

int clutterAppSide() {
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    if (!bundle) return fail("no bundle");
    Bundle::setMain(*bundle);
    MainQueue::drain();

    std::atomic<bool> scanned{false};
    DispatchQueue::global().async([&scanned] { S::scan({}, {}, [&scanned] { scanned = true; }); });
    if (!MainQueue::drainUntil([&] { return scanned.load(); }, std::chrono::milliseconds(60000)))
        return fail("the scan did not end");
    auto& categories = *AppModuleService::appModules()[S::moduleIndex].categories;
    const Category& languages = categories[localisations];

    std::int64_t vault = -1;
    for (const auto& row : languages.files)
        if (row->url.lastPathComponent() == "Vault Keeper.app") vault = row->findex;
    if (vault < 0) return fail("the root-owned bundle is not listed");
    AppModuleService::updateState(1, S::moduleIndex, localisations, vault, -1);
    std::set<std::string> gone;
    for (const auto& child : languages.files[std::size_t(vault)]->children)
        gone.insert(child->url.path());
    if (gone.empty()) return fail("the bundle's row has no folders");

    auto recorder = std::make_shared<CleanRecorder>();
    DispatchQueue::main().async([recorder] { S::cleanModule(recorder); });
    if (!MainQueue::drainUntil([&] { return recorder->ended; }, std::chrono::milliseconds(120000)))
        return fail("the clean did not end");
    if (!recorder->installError.empty()) return fail("Warden: " + recorder->installError);
    if (!recorder->result)
        return fail(std::to_string(recorder->errorFiles.size()) + " items were not removed");
    for (const auto& p : gone)
        if (onDisk(p)) return fail("still on disk: " + p);
    return 0;
}

[[maybe_unused]] const bool clutterAppSideAdded = childrun::add("clutter-app-side", clutterAppSide);

class ClutterCleanTest : public ChainTest {};

bool giveToRoot(const fs::path& tree) {
    bool ok = ::lchown(tree.c_str(), 0, 0) == 0;
    for (const auto& e : fs::recursive_directory_iterator(tree))
        ok = ::lchown(e.path().c_str(), 0, 0) == 0 && ok;
    return ok;
}

} // namespace

TEST_F(ClutterCleanTest, ARootOwnedBundlesUnusedLocalisationsGoThroughWarden) {
    // A user of English only, whatever the machine is set to.
    ScopedEnvironment env({"LANGUAGE", "LC_ALL", "LC_MESSAGES"}, {{"LANG", "en_US.UTF-8"}});
    const passwd* nobody = ::getpwuid(unprivileged::uid);
    ASSERT_NE(nobody, nullptr);
    const std::string home = nobody->pw_dir && *nobody->pw_dir ? nobody->pw_dir : "/nonexistent";
    SampleHome::make(root_.path(), home);
    unprivileged::share(root_.path(), root_.path(), true);
    const fs::path vault = root_ / "/Applications/Vault Keeper.app";
    ASSERT_TRUE(giveToRoot(vault));
    installWardenForTheUser();

    EXPECT_EQ(runAsUser("clutter-app-side"), 0) << "the app side reported a failure (see its line above)";
    const fs::path resources = vault / "Contents/Resources";
    for (const char* gone :
         {"fr.lproj", "French.lproj", "de.lproj", "ja.lproj", "zh_CN.lproj", "pt-BR.lproj"})
        EXPECT_FALSE(fs::exists(resources / gone)) << gone;
    EXPECT_FALSE(fs::exists(vault / "Contents/Frameworks/Support.framework/Resources/fr.lproj"));
    for (const char* kept : {"Base.lproj", "en.lproj", "English.lproj", "AppIcon.icns"})
        EXPECT_TRUE(fs::exists(resources / kept)) << kept;
    EXPECT_TRUE(fs::exists(vault / "Contents/Info.plist"));
    // The same names in a bundle that was not ticked are left alone.
    EXPECT_TRUE(fs::exists(root_ / "/Applications/Notely.app/Contents/Resources/fr.lproj"));
}
