/*
 * Checks path handling done on text alone: splitting a path into folder and name, testing whether
 * one path lies inside another, and dropping slashes at the end. The paths need not exist on disk.
 */
#include "platform/foundation/PathComponents.hpp"

#include <gtest/gtest.h>

TEST(PathComponentsTest, FolderAndNameOfAPath) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The split is at the last slash, so a path ending in one has an empty name. With no slash the
    // folder is "/".
    const Case cases[] = {
        {"/Library/PrivilegedHelperTools/com.korvan.Tidvel.Warden", "/Library/PrivilegedHelperTools",
         "com.korvan.Tidvel.Warden"},
        {"/Applications", "/", "Applications"},
        {"/", "/", ""},
        {"Tidvel.app", "/", "Tidvel.app"},
        {"/Users/mira/My Folder/", "/Users/mira/My Folder", ""},
        {"", "/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathComponents::parentFolder(c.path), c.folder) << c.path;
        EXPECT_EQ(PathComponents::lastName(c.path), c.name) << c.path;
    }
}

TEST(PathComponentsTest, APathInsideAFolder) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
        bool isOrInside;
    };
    // A shared prefix counts only up to a slash, so "/Users/miranda" is not inside "/Users/mira".
    // An empty folder contains nothing, not even an empty path, and a relative path is not inside
    // "/".
    const Case cases[] = {
        {"/Users/mira/Documents/a.txt", "/Users/mira", true, true},
        {"/Users/mira", "/Users/mira", false, true},
        {"/Users/miranda/a.txt", "/Users/mira", false, false},
        {"/Users/mir", "/Users/mira", false, false},
        {"/Users", "/", true, true},
        {"/", "/", false, true},
        {"relative/a", "/", false, false},
        {"/Users/mira", "", false, false},
        {"", "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathComponents::liesInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
        EXPECT_EQ(PathComponents::isOrLiesInside(c.path, c.folder), c.isOrInside)
            << c.path << " in " << c.folder;
    }
}

TEST(PathComponentsTest, TheSlashesAtTheEndAreDropped) {
    // The root keeps one slash, so "//" becomes "/" and not an empty string.
    const char* const cases[][2] = {
        {"/Users/mira//", "/Users/mira"}, {"/", "/"}, {"//", "/"}, {"a", "a"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(PathComponents::withoutTrailingSlashes(c[0]), c[1]) << c[0];
}
