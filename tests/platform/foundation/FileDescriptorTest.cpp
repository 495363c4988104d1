/*
 * Checks when an owning FileDescriptor closes the raw number it holds and when it gives that
 * number up. The tests keep the raw number beside the owner and ask the kernel through isOpen
 * whether it is still open. The kernel hands out the lowest free number, so each such check has to
 * run before anything else opens a descriptor.
 */
#include "platform/foundation/FileDescriptor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

bool isOpen(int fd) {
    // F_GETFD only reads the descriptor's flags, so asking changes nothing; a closed number fails
    // with EBADF.
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

int openNull() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

} // namespace

TEST(FileDescriptorTest, ClosesWhatItHoldsWhenItGoes) {
    int raw = openNull();
    ASSERT_TRUE(isOpen(raw));
    {
        FileDescriptor fd(raw);
        EXPECT_TRUE(fd.valid());
        EXPECT_EQ(fd.get(), raw);
    }
    EXPECT_FALSE(isOpen(raw));
}

TEST(FileDescriptorTest, MovesOwnershipWithoutClosing) {
    int raw = openNull();
    FileDescriptor a(raw);
    FileDescriptor b(std::move(a));
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), raw);
    EXPECT_TRUE(isOpen(raw));

    // Opened while raw is still open, so the two numbers differ.
    int other = openNull();
    FileDescriptor c(other);
    c = std::move(b);
    EXPECT_FALSE(isOpen(other)) << "assigning over a held descriptor closes it";
    EXPECT_EQ(c.get(), raw);
    EXPECT_TRUE(isOpen(raw));
    c = std::move(c);
    EXPECT_TRUE(isOpen(raw)) << "a move onto itself keeps the descriptor";
}

TEST(FileDescriptorTest, ReleaseHandsTheDescriptorOver) {
    int raw = openNull();
    int released;
    {
        FileDescriptor fd(raw);
        // The destructor then finds -1 and closes nothing, which leaves the close to the test.
        released = fd.release();
        EXPECT_FALSE(fd.valid());
        EXPECT_EQ(fd.get(), -1);
    }
    EXPECT_EQ(released, raw);
    EXPECT_TRUE(isOpen(raw));
    ::close(raw);
}

TEST(FileDescriptorTest, ResetClosesTheOldOneAndKeepsTheSameOne) {
    int first = openNull();
    int second = openNull();
    FileDescriptor fd(first);
    fd.reset(second);
    EXPECT_FALSE(isOpen(first));
    EXPECT_TRUE(isOpen(second));
    fd.reset(second);
    EXPECT_TRUE(isOpen(second)) << "resetting to the held descriptor does not close it";
    fd.reset();
    EXPECT_FALSE(isOpen(second));
    EXPECT_FALSE(FileDescriptor(-5).valid());
}

TEST(FileDescriptorTest, ReadGathersShortReadsUpToTheSizeAndStopsAtTheEnd) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    FileDescriptor in(ends[0]);
    // A pipe hands a reader what has been written so far: the first read comes back short.
    std::thread writer([out = ends[1]] {
        EXPECT_EQ(::write(out, "abc", 3), 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(::write(out, "defgh", 5), 5);
        ::close(out);
    });
    // Takes "abc", waits for the second write and takes three of its five bytes, leaving "gh" in
    // the pipe.
    EXPECT_EQ(in.read(6), "abcdef");
    // Ends at two bytes only because the writer closes its end; otherwise this would block.
    EXPECT_EQ(in.read(10), "gh") << "fewer at the end";
    EXPECT_EQ(in.read(4), "");
    writer.join();
    EXPECT_EQ(FileDescriptor().read(4), "") << "nothing from no descriptor";
}
