// The Clutter module's unused localisations from end to end on the sample home, as an ordinary
// user: the scan, a tick on a root-owned bundle's row, and a clean in which its localisation
// folders, out of the user's reach, go through Courier to Warden. Exactly the ticked folders go;
// the bundle's other folders, and folders of the same names in other bundles, stay.

#include "app/AppModuleService.hpp"
#include "app/Clutter/ApplicationJunkService.hpp"
#include "tests/e2e/AppSide.hpp"
#include "tests/e2e/CleanChain.hpp"
#include "tests/support/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace cleanchain;
using S = ApplicationJunkService;

namespace {

constexpr std::int64_t localisations = 2;

const AppSideFailure fail{"clutter app side"};

int clutterAppSide() {
    if (auto why = openAndScan(S::scan); !why.empty()) return fail(why);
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

    if (auto why = runClean(S::cleanModule); !why.empty()) return fail(why);
    for (const auto& p : gone)
        if (onDisk(p)) return fail("still on disk: " + p);
    return 0;
}

[[maybe_unused]] const bool clutterAppSideAdded = childrun::add("clutter-app-side", clutterAppSide);

class ClutterCleanTest : public ChainTest {};

} // namespace

TEST_F(ClutterCleanTest, ARootOwnedBundlesUnusedLocalisationsGoThroughWarden) {
    // A user of English only, whatever the machine is set to.
    ScopedEnvironment env({"LANGUAGE", "LC_ALL", "LC_MESSAGES"}, {{"LANG", "en_US.UTF-8"}});
    ASSERT_NO_FATAL_FAILURE(shareSampleHome());
    const fs::path vault = root_ / "/Applications/Vault Keeper.app";
    ASSERT_TRUE(giveToRoot(vault, true));
    installWardenForTheUser();

    expectAppSidePasses("clutter-app-side");
    const fs::path resources = vault / "Contents/Resources";
    for (const char* gone :
         {"fr.lproj", "French.lproj", "de.lproj", "ja.lproj", "zh_CN.lproj", "pt-BR.lproj"})
        EXPECT_FALSE(fs::exists(resources / gone)) << gone;
    // The framework's only localisation is its last one: it is never offered.
    EXPECT_TRUE(fs::exists(vault / "Contents/Frameworks/Support.framework/Resources/fr.lproj"));
    for (const char* kept : {"Base.lproj", "en.lproj", "English.lproj", "AppIcon.icns"})
        EXPECT_TRUE(fs::exists(resources / kept)) << kept;
    EXPECT_TRUE(fs::exists(vault / "Contents/Info.plist"));
    // The same names in a bundle that was not ticked are left alone.
    EXPECT_TRUE(fs::exists(root_ / "/Applications/Notely.app/Contents/Resources/fr.lproj"));
}
