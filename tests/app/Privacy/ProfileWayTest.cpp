#include "app/Privacy/ProfileWay.hpp"

#include "platform/foundation/HostPaths.hpp"
#include "tests/app/Privacy/UserLinksSupport.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string user() {
    return "/Users/" + NSUserName();
}

std::string support() {
    return user() + "/Library/Application Support";
}

std::string profile() {
    return support() + "/Google/Chrome/Default";
}

// What a link leads to, copied, and the link led there instead.
void repoint(const TempRoot& root, const std::string& macPath) {
    const fs::path link = root / macPath;
    const fs::path copy = fs::read_symlink(link).string() + " copy";
    fs::copy(fs::read_symlink(link), copy, fs::copy_options::recursive);
    fs::remove(link);
    fs::create_directory_symlink(copy, link);
}

// The folder a link leads to moved back into the link's place.
void moveBack(const TempRoot& root, const std::string& macPath) {
    const fs::path link = root / macPath;
    const fs::path target = fs::read_symlink(link);
    fs::remove(link);
    fs::rename(target, link);
}

using userlinks::Change;
using userlinks::linkedOut;

} // namespace

// The folders on the way to a profile are the user's to lay out: a way read through links holds
// while it is the way the read went, and a way changed since, by a link or a folder, does not.
TEST(ProfileWayTest, AWayHoldsWhileItIsTheOneTheReadWent) {
    const Change none = [](const TempRoot&, std::unique_ptr<ScopedEnvironment>&) {};
    struct Case {
        const char* name;
        Change before;
        Change after;
        bool holds;
    };
    const Case cases[] = {
        {"no link, unchanged", none, none, true},
        {"the root reached through a link", userlinks::rootThroughALink, none, true},
        {"/Users a link", linkedOut("/Users"), none, true},
        {"the home a link", linkedOut(user()), none, true},
        {"~/Library a link", linkedOut(user() + "/Library"), none, true},
        {"Google a link", linkedOut(support() + "/Google"), none, true},
        {"the profile a link", linkedOut(profile()), none, true},
        {"Google a link, led to a copy since", linkedOut(support() + "/Google"),
         [](const TempRoot& root, std::unique_ptr<ScopedEnvironment>&) {
             repoint(root, support() + "/Google");
         },
         false},
        {"the profile a link, led to a copy since", linkedOut(profile()),
         [](const TempRoot& root, std::unique_ptr<ScopedEnvironment>&) { repoint(root, profile()); }, false},
        {"~/Library a link, its folder moved back in its place since", linkedOut(user() + "/Library"),
         [](const TempRoot& root, std::unique_ptr<ScopedEnvironment>&) {
             moveBack(root, user() + "/Library");
         },
         false},
        {"Google moved elsewhere since, a link to it in its place", none, linkedOut(support() + "/Google"),
         false},
        {"the profile moved elsewhere since, a link to it in its place", none, linkedOut(profile()), false},
    };
    for (const Case& c : cases) {
        TempRoot root;
        root.makeFolder(profile());
        std::unique_ptr<ScopedEnvironment> env;
        c.before(root, env);
        const ProfileWay way = ProfileWay::of(HostPaths::resolve(profile()));
        EXPECT_TRUE(way.stands()) << c.name << ": as the read saw it";
        c.after(root, env);
        EXPECT_EQ(way.stands(), c.holds) << c.name;
    }
}
