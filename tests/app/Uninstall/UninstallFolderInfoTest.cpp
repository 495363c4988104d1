/*
 * Checks which installed applications are offered for removal and which library entries count as
 * their leftovers. Each test lays out applications and folders in a temporary root, then asks
 * UninstallFolderInfo either by application file name, so that the identifier is read from the
 * bundle, or through a listing made beforehand. Matching uses two keys, the bundle identifier and
 * the name without its ending, and is stricter in the shared folder than in the libraries. Results
 * are compared whole, so an entry too many fails a test just as a missing one does.
 */
#include "app/Uninstall/UninstallFolderInfo.hpp"

#include "app/Uninstall/UninstallService.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "tests/app/Uninstall/UninstallFixture.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// Gives each test a new root, so no application or leftover carries over from another test.
class UninstallFolderInfoTest : public ::testing::Test {
protected:
    // Declared before home because members are initialised in this order, and the home directory
    // is worked out with the root already in place.
    TempRoot root;
    // The home as a Mac path, the form the root's own helpers take. Expected results use
    // HostPaths::homeDirectory() directly, which is the full path on the host.
    std::string home = HostPaths::unresolve(HostPaths::homeDirectory());
};

} // namespace

TEST_F(UninstallFolderInfoTest, LibraryFoldersAreTheTwelveInOrder) {
    // Five folders come from the system library, six from the home, and the shared folder is last.
    // The test creates none of them: the list does not depend on what exists.
    const std::string h = HostPaths::homeDirectory();
    const std::vector<std::string> expected = {
        (root / "/Library/Preferences").string(),
        (root / "/Library/LaunchAgents").string(),
        (root / "/Library/LaunchDaemons").string(),
        (root / "/Library/PrivilegedHelperTools").string(),
        (root / "/Library/StartupItems").string(),
        h + "/Library/Preferences",
        h + "/Library/LaunchAgents",
        h + "/Library/Saved Application State",
        h + "/Library/Containers",
        h + "/Library/WebKit",
        h + "/Library/Application Support",
        (root / "/Users/Shared").string(),
    };
    EXPECT_EQ(UninstallFolderInfo::getLibraryPaths(), expected);
}

TEST_F(UninstallFolderInfoTest, OffersVisibleTopLevelApplicationsByName) {
    writeApp(root, "Tool.app", "com.vendor.tool");
    writeApp(root, "Tool.apps", "com.vendor.tools");
    writeApp(root, "Xcode.app", "com.apple.dt.Xcode");
    writeApp(root, "xcode.app", "com.other.xcode");
    writeApp(root, "Utilities/Deep.app", "com.vendor.deep");
    writeApp(root, ".Hidden.app", "com.vendor.hidden");
    root.writeFile("/Applications/readme.txt", "x");
    // Tool.apps is offered too, so the ending is not matched exactly. The nested, hidden and
    // plain-file entries are left out, and so is Xcode.app, while xcode.app with another
    // identifier stays. The two differ only in letter case, so this needs a case-sensitive file
    // system.
    EXPECT_EQ(UninstallFolderInfo::getAppPaths(),
              (std::vector<std::string>{"Tool.app", "Tool.apps", "xcode.app"}));
}

TEST_F(UninstallFolderInfoTest, NoApplicationsFolderOffersNothing) {
    // A missing folder is an ordinary empty answer for all three calls, even when an application
    // is asked for by name.
    EXPECT_TRUE(UninstallFolderInfo::getAppPaths().empty());
    EXPECT_TRUE(UninstallFolderInfo::getChromeInfoList().empty());
    EXPECT_TRUE(UninstallFolderInfo::matchAppInfoList(UninstallService::path, "Tool.app").empty());
}

// Every entry below belongs to exactly the applications named: the traps are entries one letter,
// one case or one level away from a leftover.
TEST_F(UninstallFolderInfoTest, LeftoversAreMatchedByIdentifierAndName) {
    // The identifiers and names overlap on purpose: com.vendor.tool begins com.vendor.toolpro, and
    // Tool begins Tool Pro. A plain prefix test would hand one application's files to the other.
    writeApp(root, "Tool.app", "com.vendor.tool");
    writeApp(root, "Tool Pro.app", "com.vendor.toolpro");
    writeApp(root, "Plain.app", "plainid");
    writeApp(root, "NoId.app", "");
    writeApp(root, "Qz.app", std::nullopt);
    writeApp(root, "Twice.app.app", "org.twice");

    struct Case {
        std::string entry; // Mac path; "~" is the home
        // An empty set means that no application may claim the entry.
        std::set<std::string> apps;
    };
    // In the library folders an identifier may be followed by a dot and more, so
    // com.vendor.tool.helper.plist matches com.vendor.tool. In com.vendor.toolbox.plist the
    // identifier runs on into another word, so it does not. A name has to match the whole entry,
    // which rules out Tool Extras.
    const std::vector<Case> cases = {
        {"/Library/Preferences/com.vendor.tool.plist", {"Tool.app"}},
        {"/Library/LaunchDaemons/com.vendor.tool.helper.plist", {"Tool.app"}},
        {"/Library/PrivilegedHelperTools/com.vendor.tool.helper", {"Tool.app"}},
        {"/Library/StartupItems/Tool", {"Tool.app"}},
        {"/Library/LaunchAgents/com.vendor.toolpro.agent.plist", {"Tool Pro.app"}},
        {"~/Library/Containers/com.vendor.tool", {"Tool.app"}},
        {"~/Library/WebKit/com.vendor.tool", {"Tool.app"}},
        {"~/Library/Saved Application State/com.vendor.tool.savedState", {"Tool.app"}},
        {"~/Library/Application Support/Tool", {"Tool.app"}},
        {"~/Library/Application Support/Tool Pro", {"Tool Pro.app"}},
        {"~/Library/Application Support/Tool Extras", {}},
        {"~/Library/Caches/com.vendor.tool", {}},
        {"~/Library/Logs/Tool", {}},
        {"~/Library/Preferences/com.vendor.toolbox.plist", {}},
        {"~/Library/Preferences/com.vendor.toolpro.plist", {"Tool Pro.app"}},
        {"~/Library/Preferences/COM.VENDOR.TOOL.plist", {}},
        {"~/Library/Application Support/tool", {}},
        {"~/Library/Preferences/.com.vendor.tool.plist", {}},
        {"~/Library/Preferences/Nested/com.vendor.tool.plist", {}},
        // The shared folder holds the users' own things: only an entry bearing a key itself, letter
        // case aside, is a leftover there.
        {"/Users/Shared/Tool Library", {}},
        {"/Users/Shared/Tool Pro Data", {}},
        {"/Users/Shared/Tool", {"Tool.app"}},
        {"/Users/Shared/tool pro", {"Tool Pro.app"}},
        {"/Users/Shared/COM.VENDOR.TOOL", {"Tool.app"}},
        {"/Users/Shared/com.vendor.tool.plist", {}},
        // An identifier without a known prefix: exact everywhere.
        {"~/Library/Preferences/plainid", {"Plain.app"}},
        {"~/Library/Preferences/plainid.plist", {}},
        {"/Users/Shared/my plainid files", {}},
        {"/Users/Shared/PlainId", {"Plain.app"}},
        // An empty identifier is no key; the name still is.
        {"/Users/Shared/Unrelated", {}},
        {"~/Library/Application Support/NoId", {"NoId.app"}},
        // A two-letter name finds its exact folder, but not every shared entry that holds it.
        {"~/Library/Application Support/Qz", {"Qz.app"}},
        {"/Users/Shared/Qz notes", {}},
        {"/Users/Shared/qz", {"Qz.app"}},
        // Both ".app" go from the name key.
        {"~/Library/Application Support/Twice", {"Twice.app.app"}},
        {"~/Library/Preferences/org.twice.plist", {"Twice.app.app"}},
    };
    // All entries are created before the first lookup, so each application is tried against the
    // leftovers of the others as well.
    for (const Case& c : cases) {
        // substr(1) drops only the tilde and keeps the slash after it, so the two parts join into
        // a proper path.
        std::string mac = c.entry[0] == '~' ? home + c.entry.substr(1) : c.entry;
        // Names with .plist or helper become files and the rest folders, so matching is tried on
        // both kinds. The search is by letter case, so PrivilegedHelperTools does not make an
        // entry a file by itself.
        if (mac.find(".plist") != std::string::npos || mac.find("helper") != std::string::npos)
            root.writeFile(mac, "x");
        else
            root.makeFolder(mac);
    }
    // A dangling link names nothing that exists.
    fs::create_directories(root / (home + "/Library/Containers"));
    // The link bears Tool Pro's identifier in a searched folder but is not in the table, so
    // reporting it would break that application's comparison below.
    fs::create_symlink(root / "/nowhere", root / (home + "/Library/Containers/com.vendor.toolpro"));

    for (const std::string app :
         {"Tool.app", "Tool Pro.app", "Plain.app", "NoId.app", "Qz.app", "Twice.app.app"}) {
        const auto found = UninstallFolderInfo::matchAppInfoList(UninstallService::path, app);
        std::set<std::string> expected;
        for (const Case& c : cases) {
            const std::string mac = c.entry[0] == '~' ? home + c.entry.substr(1) : c.entry;
            // The expected set is built from the same table for each application, so a new case
            // needs only its row. An application not named in the loop is not checked.
            if (c.apps.count(app)) expected.insert((root / mac).string());
        }
        // Copying into a std::set leaves the order of the matches out of the comparison.
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected) << app;
    }
}

// The user's own folders in the shared folder only hold the application's name; an entry named
// as two installed applications go by is neither one's.
TEST_F(UninstallFolderInfoTest, ASharedEntryIsTheApplicationsOnlyByItsWholeNameAndUnclaimed) {
    writeApp(root, "Things.app", "com.culturedcode.ThingsMac");
    writeApp(root, "Sync.app", "com.vendor.sync");
    // This identifier equals the name of Sync.app apart from letter case, so both applications
    // have a claim on the shared entry Sync.
    writeApp(root, "Syncer.app", "sync");
    for (const char* entry :
         {"/Users/Shared/Things for the move", "/Users/Shared/Other Things", "/Users/Shared/Things",
          "/Users/Shared/com.culturedcode.thingsmac", "/Users/Shared/Sync", "/Users/Shared/Syncer"})
        root.makeFolder(entry);
    // Looks an application up by its file name alone. The rival claims must then come from the
    // other installed bundles.
    auto found = [](const char* app) {
        return UninstallFolderInfo::matchAppInfoList(UninstallService::path, app);
    };
    EXPECT_EQ(found("Things.app"), (UninstallFolderInfo::MatchSet{
                                       (root / "/Users/Shared/Things").string(),
                                       (root / "/Users/Shared/com.culturedcode.thingsmac").string(),
                                   }));
    // Sync is the only entry that could have been this application's, and the rival claim takes it
    // away. Syncer keeps the entry with its own name but does not get Sync either.
    EXPECT_TRUE(found("Sync.app").empty());
    EXPECT_EQ(found("Syncer.app"), UninstallFolderInfo::MatchSet{(root / "/Users/Shared/Syncer").string()});

    // The scan's one listing judges the same.
    const UninstallFolderListing listing =
        UninstallFolderInfo::libraryListing({{"com.culturedcode.ThingsMac", "Things.app", "Things.app"},
                                             {"com.vendor.sync", "Sync.app", "Sync.app"},
                                             {"sync", "Syncer.app", "Syncer.app"}});
    // The identifier is passed in here. The listing was built from all three applications, and it
    // needs them all to know that Sync is claimed twice.
    EXPECT_EQ(UninstallFolderInfo::matchAppInfoList(listing, "com.culturedcode.ThingsMac", "Things.app"),
              found("Things.app"));
    EXPECT_TRUE(UninstallFolderInfo::matchAppInfoList(listing, "com.vendor.sync", "Sync.app").empty());
}

TEST_F(UninstallFolderInfoTest, EmptyKeysMatchNothing) {
    // Gives two of the folders something that a careless match could pick up. An empty text is the
    // beginning of every name, so without a guard an empty key would claim everything.
    root.makeFolder("/Users/Shared/Anything");
    root.makeFolder("/Library/Preferences/Anything");
    // Goes through all the library folders, including those this test never made, which must give
    // nothing as well.
    for (const std::string& folder : UninstallFolderInfo::getLibraryPaths()) {
        EXPECT_TRUE(UninstallFolderInfo::extraMatchesForFileName("", folder).empty()) << folder;
        EXPECT_TRUE(UninstallFolderInfo::matchesForFileName("", folder, false).empty()) << folder;
        EXPECT_TRUE(UninstallFolderInfo::matchesForFileName("", folder, true).empty()) << folder;
    }
    // Taking the ending off ".app" leaves no name, so neither key remains.
    EXPECT_EQ(UninstallFolderInfo::keysFor("", ".app"), std::vector<std::string>{});
    // The identifier comes first, then the name without its ending.
    EXPECT_EQ(UninstallFolderInfo::keysFor("com.a.b", "B.app"), (std::vector<std::string>{"com.a.b", "B"}));
}

TEST_F(UninstallFolderInfoTest, BrowserListHoldsWhatExistsInOrder) {
    const std::string h = HostPaths::homeDirectory();
    // Made in a different order from the one expected, so the result must follow the list's own
    // order. The mix of a folder and plain files shows that existing is enough, whatever the kind.
    root.makeFolder(home + "/Library/Application Support/Google/Chrome");
    root.writeFile(home + "/Library/Preferences/com.google.Chrome.plist", "x");
    root.writeFile(home + "/Library/WebKit/com.google.Chrome", "x");
    EXPECT_EQ(UninstallFolderInfo::getChromeInfoList(),
              (std::vector<std::string>{h + "/Library/Preferences/com.google.Chrome.plist",
                                        h + "/Library/Application Support/Google/Chrome",
                                        h + "/Library/WebKit/com.google.Chrome"}));
}
