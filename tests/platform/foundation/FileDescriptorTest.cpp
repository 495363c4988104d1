#include "platform/foundation/FileDescriptor.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

bool isOpen(int fd) {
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
