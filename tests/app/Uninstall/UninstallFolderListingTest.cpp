#include "app/Uninstall/UninstallFolderListing.hpp"

#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class UninstallFolderListingTest : public ::testing::Test {
protected:
    TempRoot root;
    std::vector<std::string> folders = {(root / "/A").string(), (root / "/B").string(),
                                        (root / "/Missing").string()};

    std::set<std::string> under(const std::string& folder, std::initializer_list<const char*> names) {
        std::set<std::string> paths;
        for (const char* name : names)
            paths.insert((root / folder / name).string());
        return paths;
    }
};

} // namespace

// Texts that end inside, overlap or repeat within one another are where a one-pass search slips;
// each is asked once found up front and once by the plain walk, with the same answer.
TEST_F(UninstallFolderListingTest, TextsFoundUpFrontMatchThePlainWalk) {
    for (const char* name : {"com.a.b.plist", "xcom.a.b.", "a.b.a.b.", "ab", "b", "com.a.bc", "Tool Data",
                             "My Tool", "ToolTool", "tool", "é Tool", ".com.a.b.hidden"})
        root.writeFile(std::string("/A/") + name, "x");
    root.makeFolder("/B/com.a.b.savedState");
    root.makeFolder("/B/Tool");
    fs::create_symlink(root / "/nowhere", root / "/B/com.a.b.gone");

    struct Case {
        std::string text;
        std::set<std::string> inA;
        std::set<std::string> inB;
    };
    const std::vector<Case> cases = {
        {"com.a.b.", under("/A", {"com.a.b.plist", "xcom.a.b."}), under("/B", {"com.a.b.savedState"})},
        {"a.b.", under("/A", {"com.a.b.plist", "xcom.a.b.", "a.b.a.b."}),
         under("/B", {"com.a.b.savedState"})},
        {"b", under("/A", {"com.a.b.plist", "xcom.a.b.", "a.b.a.b.", "ab", "b", "com.a.bc"}),
         under("/B", {"com.a.b.savedState"})},
        {"Tool", under("/A", {"Tool Data", "My Tool", "ToolTool", "é Tool"}), under("/B", {"Tool"})},
        {"ToolTool", under("/A", {"ToolTool"}), {}},
        {"é", under("/A", {"é Tool"}), {}},
        {"zzz", {}, {}},
    };
    std::vector<std::string> texts;
    for (const Case& c : cases)
        texts.push_back(c.text);
    const UninstallFolderListing upFront(folders, texts);
    const UninstallFolderListing walked(folders, {});
    for (const Case& c : cases) {
        for (const UninstallFolderListing* listing : {&upFront, &walked}) {
            EXPECT_EQ(listing->containing(0, c.text), c.inA) << c.text;
            EXPECT_EQ(listing->containing(1, c.text), c.inB) << c.text;
            EXPECT_TRUE(listing->containing(2, c.text).empty()) << c.text;
        }
    }
}

TEST_F(UninstallFolderListingTest, NamedFindsTheWholeNameOnly) {
    root.writeFile("/A/Tool", "x");
    root.writeFile("/A/Tool Pro", "x");
    root.writeFile("/A/tool", "x");
    root.makeFolder("/B/Tool");
    const UninstallFolderListing listing(folders, {"Tool"});
    EXPECT_EQ(listing.named(0, "Tool"), under("/A", {"Tool"}));
    EXPECT_EQ(listing.named(1, "Tool"), under("/B", {"Tool"}));
    EXPECT_TRUE(listing.named(0, "Too").empty());
    EXPECT_TRUE(listing.named(0, ".hidden").empty());
    EXPECT_TRUE(listing.named(2, "Tool").empty());
    EXPECT_EQ(listing.count(), 3u);
    EXPECT_EQ(listing.folder(1), folders[1]);
}

// A claim holds an entry whatever the letter case of either; what one owner looks for is found
// in its own letter case only.
TEST_F(UninstallFolderListingTest, ClaimsIgnoreLetterCaseAndLookUpsDoNot) {
    for (const char* name : {"com.acme.notes.plist", "com.acme.Notes.savedState", "com.acme.notes",
                             "COM.ACME.plist", "com.acme.plist"})
        root.writeFile(std::string("/A/") + name, "x");
    UninstallFolderListing listing(folders, {"com.acme.", "com.acme.Notes.", "Com.Acme.Notes."});
    listing.claim("com.acme.", "Acme.app");
    listing.claim("com.acme.Notes.", "Acme Notes.app");
    EXPECT_EQ(listing.containing(0, "com.acme.", "Acme.app"), under("/A", {"com.acme.plist"}));
    EXPECT_EQ(listing.containing(0, "com.acme.Notes.", "Acme Notes.app"),
              under("/A", {"com.acme.Notes.savedState"}));
    EXPECT_EQ(listing.containing(0, "Com.Acme.Notes.", "Other.app"), (std::set<std::string>{}));
    // Without the longer claim, the shorter one's look-up finds them.
    UninstallFolderListing unclaimed(folders, {"com.acme."});
    unclaimed.claim("com.acme.", "Acme.app");
    EXPECT_EQ(unclaimed.containing(0, "com.acme.", "Acme.app"),
              under("/A", {"com.acme.notes.plist", "com.acme.Notes.savedState", "com.acme.notes",
                           "com.acme.plist"}));
}

// A text given only if a name holds it is kept where a name holds it, in any letter case, or is it
// without its final dot, and claims as a text given outright; one no name holds is dropped, and
// the entries it would have claimed stay with the owner who looks for them.
TEST_F(UninstallFolderListingTest, ATextGivenIfHeldClaimsOnlyWhereANameHoldsIt) {
    for (const char* name :
         {"com.acme.plist", "com.acme.Helper.plist", "com.acme.agent", "com.acme.lone.plist"})
        root.writeFile(std::string("/A/") + name, "x");
    UninstallFolderListing listing(folders);
    listing.findTexts({"com.acme."}, {"com.acme.helper.", "com.acme.agent.", "com.acme.elsewhere.", "zzz."});
    EXPECT_TRUE(listing.looksFor("com.acme."));
    EXPECT_TRUE(listing.looksFor("COM.ACME.HELPER."));
    EXPECT_TRUE(listing.looksFor("com.acme.agent."));
    EXPECT_FALSE(listing.looksFor("com.acme.elsewhere."));
    EXPECT_FALSE(listing.looksFor("zzz."));
    listing.claim("com.acme.", "Acme.app");
    listing.claim("com.acme.helper.", "Helper");
    listing.claim("com.acme.agent.", "Agent");
    listing.claim("com.acme.elsewhere.", "Elsewhere");
    EXPECT_EQ(listing.containing(0, "com.acme.", "Acme.app"),
              under("/A", {"com.acme.plist", "com.acme.lone.plist"}));
    EXPECT_EQ(listing.containing(0, "com.acme.helper.", "Helper"), (std::set<std::string>{}));
}
