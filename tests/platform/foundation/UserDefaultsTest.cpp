/*
 * Checks that UserDefaults keeps typed values in a property list file, mostly by writing through
 * one instance and reading through a second one on the same path, which can know the values only
 * from the file. The shared standard() store is tested against two roots in turn, since its path
 * depends on the root in force.
 */
#include "platform/foundation/UserDefaults.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

TEST(UserDefaults, ValuesKeepTheirTypesAndLastAcrossInstances) {
    TempRoot root;
    const std::string path = (root / "/prefs/test.plist").string();
    {
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.object("SwitchLanguageService"));
        defaults.set(PropertyList("fr"), "SwitchLanguageService");
        defaults.set(PropertyList(true), "HasLaunchedOnce");
        defaults.set(PropertyList(std::int64_t{-1}), "n");
        EXPECT_TRUE(defaults.synchronize());
    }
    UserDefaults again(path);
    EXPECT_EQ(again.string("SwitchLanguageService"), "fr");
    EXPECT_TRUE(again.boolean("HasLaunchedOnce"));
    EXPECT_EQ(again.integer("n"), -1);
    // A typed read of another type gives nothing.
    EXPECT_FALSE(again.string("n"));
    EXPECT_FALSE(again.integer("SwitchLanguageService"));
    again.removeObject("n");
    // No synchronize() comes before this read, so the removal must have reached the file by
    // itself.
    EXPECT_FALSE(UserDefaults(path).object("n"));
}

TEST(UserDefaults, StandardLivesInTheRootsConfigFolderAndFollowsTheRoot) {
    std::string firstPath;
    {
        TempRoot root;
        firstPath = UserDefaults::standardPath();
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the path begins with the root.
        EXPECT_EQ(firstPath.rfind(root.path().string(), 0), 0u) << firstPath;
        EXPECT_NE(firstPath.find("/.config/"), std::string::npos);
        UserDefaults::standard().set(PropertyList("x"), "k");
        EXPECT_EQ(UserDefaults::standard().string("k"), "x");
    }
    TempRoot fresh;
    EXPECT_NE(UserDefaults::standardPath(), firstPath);
    // The value set under the first root must not show through the shared store once the root has
    // changed.
    EXPECT_FALSE(UserDefaults::standard().object("k"));
}

TEST(UserDefaults, UnreadableFileCountsAsEmpty) {
    TempRoot root;
    root.writeFile("/p.plist", std::string("not a plist"));
    UserDefaults defaults((root / "/p.plist").string());
    EXPECT_FALSE(defaults.object("k"));
    // Setting a value replaces the unreadable content with a valid list, which the new instance
    // below can read.
    defaults.set(PropertyList("v"), "k");
    EXPECT_EQ(UserDefaults((root / "/p.plist").string()).string("k"), "v");
}
