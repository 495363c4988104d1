/*
 * Checks which users the record beside a launchd job admits. A record counts only if root alone
 * could have put it there, so the cases vary the owner, the mode and the kind of the file and also
 * the folders above it. Paths are resolved inside a temporary root, which must exist before a path
 * is asked for. Adding a user gives back the text of a new record, and the tests write it
 * themselves before they read it again.
 */
#include "platform/launchd/AdmittedUsers.hpp"

#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
const std::string kLabel = "com.korvan.Tidvel.Warden";

// The stream is a temporary and is closed at the end of the statement, so the bytes are in the
// file before a caller changes its mode or owner.
void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}
} // namespace

TEST(AdmittedUsersTest, OnlyARecordNoUserCouldHaveWrittenCounts) {
    // Built in an empty root of its own, because adding a user starts from the record already
    // there. The text therefore holds 501 alone.
    const std::string record = [] {
        TempRoot empty;
        return AdmittedUsers::adding(kLabel, 501);
    }();
    struct Case {
        const char* what;
        // Puts the case's object at the record's path; the folders above it already exist.
        std::function<void(const fs::path&)> make;
        std::vector<uid_t> users;
    };
    // Only root can give files away. For another user the file belongs to that user anyway, so the
    // case of a user's file holds without the change of owner.
    const bool root = ::geteuid() == 0;
    // Apart from the last two, the refused files carry the valid record or are no regular file at
    // all, so their text is not the reason. A FIFO would block a plain open for reading until a
    // writer came. The oversized file is the record followed by 1 << 20 spaces, a mebibyte.
    const Case cases[] = {
        {"root's record", [&](const fs::path& p) { write(p, record); }, {501}},
        {"no record", [](const fs::path&) {}, {}},
        {"writable by others",
         [&](const fs::path& p) {
             write(p, record);
             fs::permissions(p, fs::perms(0646));
         },
         {}},
        {"writable by the group",
         [&](const fs::path& p) {
             write(p, record);
             fs::permissions(p, fs::perms(0664));
         },
         {}},
        {"a user's file",
         [&](const fs::path& p) {
             write(p, record);
             if (root) (void)::chown(p.c_str(), unprivileged::uid, unprivileged::gid);
         },
         {}},
        {"a link to root's record",
         [&](const fs::path& p) {
             // The record behind the link is in order; the link itself is what must be refused.
             write(p.string() + ".real", record);
             fs::create_symlink(p.string() + ".real", p);
         },
         {}},
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }, {}},
        {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }, {}},
        // The folders above decide too: whoever may change one may put a record of their own in
        // the place of root's.
        {"in a folder others may write",
         [&](const fs::path& p) {
             write(p, record);
             fs::permissions(p.parent_path(), fs::perms(0777));
         },
         {}},
        {"below a folder others may write",
         [&](const fs::path& p) {
             write(p, record);
             fs::permissions(p.parent_path().parent_path(), fs::perms(0777));
         },
         {}},
        {"in a folder of another user",
         [&](const fs::path& p) {
             write(p, record);
             if (root)
                 (void)::chown(p.parent_path().c_str(), unprivileged::uid, unprivileged::gid);
             else
                 fs::permissions(p.parent_path(), fs::perms(0775));
         },
         {}},
        {"in a sticky folder others may write, which cannot lose root's record",
         [&](const fs::path& p) {
             write(p, record);
             // The sticky bit lets only the owner of a file, the owner of the folder or root
             // remove or rename it. Root's record cannot be replaced, so it still counts.
             fs::permissions(p.parent_path(), fs::perms(01777));
         },
         {501}},
        {"too large to be a record",
         [&](const fs::path& p) { write(p, record + std::string(1 << 20, ' ')); },
         {}},
        {"not a property list", [](const fs::path& p) { write(p, "501\n"); }, {}},
        {"values that are no users",
         [](const fs::path& p) {
             // Entries are judged one by one: the negative number and the string are dropped, and
             // 42 beside them is kept.
             write(p, "<plist><dict><key>AdmittedUsers</key><array><integer>-1</integer><string>7</string>"
                      "<integer>42</integer></array></dict></plist>");
         },
         {42}},
    };
    for (const auto& c : cases) {
        TempRoot temp;
        // The path depends on the current temporary root, so it is asked for again in each round.
        const fs::path p = AdmittedUsers::path(kLabel);
        EXPECT_EQ(p, temp / ("/Library/LaunchDaemons/" + kLabel + ".users")) << "beside the job";
        fs::create_directories(p.parent_path());
        c.make(p);
        if (!root && c.users == std::vector<uid_t>{501}) continue; // no file of root's then
        EXPECT_EQ(AdmittedUsers::read(kLabel), c.users) << c.what;
        // User 0 is admitted whatever the record looks like, even when there is none.
        EXPECT_TRUE(AdmittedUsers::admits(kLabel, 0)) << "root always, " << c.what;
        EXPECT_EQ(AdmittedUsers::admits(kLabel, 501), c.users == std::vector<uid_t>{501}) << c.what;
    }
}

TEST(AdmittedUsersTest, AddingKeepsTheUsersAlreadyServed) {
    TempRoot temp;
    if (::geteuid() != 0) GTEST_SKIP() << "only a record of root's is read";
    // Each call reads the record the line before has written. Adding 600, 501 and 600 again leaves
    // each user once, in rising order.
    write(AdmittedUsers::path(kLabel), AdmittedUsers::adding(kLabel, 600));
    write(AdmittedUsers::path(kLabel), AdmittedUsers::adding(kLabel, 501));
    write(AdmittedUsers::path(kLabel), AdmittedUsers::adding(kLabel, 600));
    EXPECT_EQ(AdmittedUsers::read(kLabel), (std::vector<uid_t>{501, 600}));
}

TEST(AdmittedUsersTest, ARecordRefusedForWhereItLiesSaysWhichFolder) {
    TempRoot temp;
    if (::geteuid() != 0) GTEST_SKIP() << "only a record of root's is read";
    write(AdmittedUsers::path(kLabel), AdmittedUsers::adding(kLabel, 501));
    const fs::path library = temp / "/Library";
    // The record and its own folder stay as they should be. Only the folder two levels up is
    // opened to others, so the reason has to name that one.
    fs::permissions(library, fs::perms(0777));
    std::string why;
    EXPECT_FALSE(AdmittedUsers::admits(kLabel, 501, &why));
    EXPECT_NE(why.find(AdmittedUsers::path(kLabel)), std::string::npos) << why;
    // The comma ends the path. Without it a message naming /Library/LaunchDaemons would match as
    // well.
    EXPECT_NE(why.find(library.string() + ","), std::string::npos) << why;
    fs::permissions(library, fs::perms(0755));
    why.clear();
    EXPECT_TRUE(AdmittedUsers::admits(kLabel, 501, &why));
    EXPECT_EQ(why, "");
}
