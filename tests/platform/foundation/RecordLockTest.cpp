#include "platform/foundation/RecordLock.hpp"

#include "platform/foundation/FileDescriptor.hpp"
#include "tests/support/HeldRecordLock.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// A program that runs keeps its file locked (Firefox its ".parentlock"); the file stays when it
// quits.
TEST(RecordLockTest, OnlyALockHeldOnTheFileCounts) {
    TempRoot root;
    const fs::path file = root.writeFile("/profile/.parentlock", "");
    fs::create_symlink(file, root / "/profile/link");
    EXPECT_FALSE(RecordLock::isHeld(file.string())) << "the file alone";
    {
        HeldRecordLock lock(file);
        ASSERT_TRUE(lock.held());
        EXPECT_TRUE(RecordLock::isHeld(file.string()));
        EXPECT_TRUE(RecordLock::isHeld(file.string())) << "asking leaves the lock where it is";
        EXPECT_FALSE(RecordLock::isHeld((root / "/profile/link").string())) << "a link is not followed";
    }
    EXPECT_FALSE(RecordLock::isHeld(file.string())) << "the lock went with its holder";
    EXPECT_FALSE(RecordLock::isHeld((root / "/profile/missing").string()));
}

namespace {

// The type of lock another process finds on the whole file: F_UNLCK when none.
short lockSeenByAnotherProcess(const fs::path& file) {
    int answer[2];
    if (::pipe(answer) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        const int fd = ::open(file.c_str(), O_RDONLY);
        const short seen = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 ? probe.l_type : -1;
        const bool written = ::write(answer[1], &seen, sizeof seen) == sizeof seen;
        ::_exit(written ? 0 : 1);
    }
    ::close(answer[1]);
    short seen = -1;
    if (::read(answer[0], &seen, sizeof seen) != sizeof seen) seen = -1;
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    return seen;
}

} // namespace

// Closing any descriptor of a file releases the record locks the process holds on it: asking must
// not take from this very process a lock it holds, through another descriptor, of either kind.
TEST(RecordLockTest, ALockThisProcessHoldsSurvivesTheQuestion) {
    struct Case {
        const char* what;
        short type;
        int command;
    };
    const Case cases[] = {
        {"a write lock", F_WRLCK, F_SETLK},
        {"a read lock", F_RDLCK, F_SETLK},
        {"a write lock of the open file", F_WRLCK, F_OFD_SETLK},
    };
    for (const Case& c : cases) {
        TempRoot root;
        const fs::path file = root.writeFile("/profile/.parentlock", "");
        const FileDescriptor held(::open(file.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(held) << c.what;
        struct flock lock {};
        lock.l_type = c.type;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(held.get(), c.command, &lock), 0) << c.what;
        ASSERT_EQ(lockSeenByAnotherProcess(file), c.type) << c.what;
        EXPECT_TRUE(RecordLock::isHeld(file.string())) << c.what << ": held by this process";
        EXPECT_EQ(lockSeenByAnotherProcess(file), c.type) << c.what << ": the question dropped the lock";
        EXPECT_TRUE(RecordLock::isHeld(file.string())) << c.what << ": asked again";
    }
}
