/*
 * Checks how HostPaths maps a Mac path to its place on the host and back, with and without a root
 * folder in front. The root comes from TIDVEL_ROOT, so a test first puts NoRoot or TempRoot in
 * scope and asks for paths while that object lives. The expected home folder is read separately
 * from the account database.
 */
#include "platform/foundation/HostPaths.hpp"

#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {
// Clears TIDVEL_ROOT for one test and puts back what was there.
struct NoRoot : ScopedEnvironment {
    NoRoot() : ScopedEnvironment({"TIDVEL_ROOT"}) {}
};

// Takes the home from the account entry of the real user id rather than from HOME, and gives an
// empty string if there is no entry.
std::string passwdHome() {
    const passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_dir : "";
}
} // namespace

TEST(HostPaths, WithoutRootPathsStandAsTheyAre) {
    NoRoot none;
    EXPECT_EQ(HostPaths::root(), "");
    EXPECT_EQ(HostPaths::resolve("/Applications"), "/Applications");
    EXPECT_EQ(HostPaths::unresolve("/private/var/folders"), "/private/var/folders");
    EXPECT_EQ(HostPaths::homeDirectory(), passwdHome());
}

TEST(HostPaths, RootGoesInFrontAndComesOffAgain) {
    TempRoot root;
    const std::string r = root.path().string();
    EXPECT_EQ(HostPaths::root(), r);
    EXPECT_EQ(HostPaths::resolve("/Applications"), r + "/Applications");
    EXPECT_EQ(HostPaths::resolve("/"), r + "/");
    EXPECT_EQ(HostPaths::homeDirectory(), r + passwdHome());
    EXPECT_EQ(root.home().string(), r + passwdHome());

    struct Case {
        std::string host;
        std::string mac;
    };
    // The root itself, with or without a slash, becomes "/" and not an empty path. A path outside
    // the root comes back unchanged.
    const Case cases[] = {
        {r + "/Library/LaunchDaemons", "/Library/LaunchDaemons"},
        {r, "/"},
        {r + "/", "/"},
        {r + "-other/Applications", r + "-other/Applications"}, // a sibling that shares the prefix
        {"/Applications", "/Applications"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostPaths::unresolve(c.host), c.mac) << c.host;
    EXPECT_EQ(HostPaths::unresolve(HostPaths::resolve("/Users/Shared")), "/Users/Shared");

    // The final 1 lets setenv replace a value that is already set.
    setenv("TIDVEL_ROOT", (r + "//").c_str(), 1);
    EXPECT_EQ(HostPaths::root(), r); // read afresh, trailing slashes dropped
}

TEST(HostPaths, HomeIsTheAccountsNotOneBuiltFromTheName) {
    NoRoot none;
    const std::string name = NSUserName();
    ASSERT_FALSE(name.empty());
    const passwd* pw = getpwuid(getuid());
    ASSERT_TRUE(pw);
    EXPECT_EQ(name, pw->pw_name);
    EXPECT_EQ(HostPaths::homeDirectory(), pw->pw_dir);
}
