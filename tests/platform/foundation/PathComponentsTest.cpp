#include "platform/foundation/PathComponents.hpp"

#include <gtest/gtest.h>

TEST(PathComponentsTest, FolderAndNameOfAPath) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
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
