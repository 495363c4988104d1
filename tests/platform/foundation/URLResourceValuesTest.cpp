#include "platform/foundation/URLResourceValues.hpp"

#include "platform/foundation/ResourceReading.hpp"
#include "tests/support/RemadeItem.hpp"
#include "tests/support/TempRoot.hpp"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// What statx says of the item, as a file system that keeps no creation time would say it.
struct statx withoutCreationTime(const fs::path& item) {
    struct statx sx {};
    ::statx(AT_FDCWD, item.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &sx);
    sx.stx_mask &= ~STATX_BTIME;
    return sx;
}

std::uint64_t generationOf(const fs::path& item) {
    const int fd = ::open(item.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int generation = 0;
    const bool read = fd >= 0 && ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0;
    if (fd >= 0) ::close(fd);
    return read ? FileResourceIdentifier::birthGeneration | static_cast<std::uint32_t>(generation) : 0;
}
} // namespace

// Where a file system keeps no creation time, an item's birth is its inode generation, which a
// new item that takes a freed inode number does not inherit. A FIFO is never opened for it.
TEST(URLResourceValuesTest, WithoutACreationTimeTheBirthIsTheInodeGeneration) {
    TempRoot root;
    const fs::path file = root.writeFile("/f/budget.xlsx", 10);
    const fs::path folder = root.makeFolder("/f/Cache");
    if (generationOf(file) == 0) GTEST_SKIP() << "this file system keeps no generation";
    for (const fs::path& item : {file, folder}) {
        const struct statx sx = withoutCreationTime(item);
        EXPECT_EQ(resource_detail::birthOf(sx, AT_FDCWD, item.c_str()), generationOf(item)) << item;
        const int open = ::open(item.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(resource_detail::birthOf(sx, open, ""), generationOf(item)) << item << " by its descriptor";
        ::close(open);
    }
    const std::uint64_t listed = generationOf(file);
    const bool reused = remakeItem(file, [](const fs::path& p) { std::ofstream(p) << "new budget"; });
    EXPECT_NE(resource_detail::birthOf(withoutCreationTime(file), AT_FDCWD, file.c_str()), listed)
        << (reused ? "the new file took the listed inode number" : "");

    const fs::path fifo = root.path() / "f/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(resource_detail::birthOf(withoutCreationTime(fifo), AT_FDCWD, fifo.c_str()), 0u);
}
