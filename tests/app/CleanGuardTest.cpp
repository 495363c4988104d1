/*
 * Checks how CleanGuard brings a path into one plain absolute form with wholePath(), and which
 * paths refuses() then turns down.
 */
#include "app/CleanGuard.hpp"

#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

TEST(CleanGuardTest, PathsAreMadeWholeBeforeTheyAreJudged) {
    struct Case {
        const char* path;
        const char* whole;
    };
    // A path without a leading slash gives an empty string. Going up stops at the top, so
    // "/a/../../b" is "/b".
    const Case cases[] = {
        {"", ""},           {"Library", ""},      {"./Library", ""}, {"/", "/"},           {"//", "/"},
        {"/a//b/", "/a/b"}, {"/a/./b/.", "/a/b"}, {"/a/b/..", "/a"}, {"/a/../../b", "/b"}, {"/..", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanGuard::wholePath(c.path), c.whole) << c.path;
}

TEST(CleanGuardTest, RefusesWhatHoldsTheHomeOrTheRootSeamAndNothingBelowThem) {
    TempRoot root;
    const std::string top = root.path().string();
    const std::string home = root.home().string();
    const CleanGuard guard;
    struct Case {
        std::string path;
        bool refused;
    };
    // Refused is what equals the home or the root, or lies above either, however it is spelled.
    // home + "x" merely begins with the same letters, so whole path components must be compared.
    const Case cases[] = {
        {"", true},
        {"Library", true},
        {"Library/Caches/x", true},
        {"/", true},
        {top, true},
        {top + "/", true},
        {home.substr(0, home.rfind('/')), true},
        {home, true},
        {home + "//", true},
        {home + "/Library/..", true},
        {home + "/./", true},
        {top.substr(0, top.rfind('/')), true},
        {home + "/Library", false},
        {home + "/Library/Caches/com.app", false},
        {home + "x", false},
        {top + "/Applications/App.app", false},
        {top + "/Users/Shared/x", false},
        {top + "x/y", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guard.refuses(c.path), c.refused) << c.path;
}
