#include "platform/foundation/URLResourceValues.hpp"

#include "platform/foundation/ResourceReading.hpp"
#include "tests/support/RemadeItem.hpp"
#include "tests/support/TempRoot.hpp"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/inotify.h>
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

// The generation is read only from the item statx looked at: whatever takes its name before the
// generation is read (a FIFO, another file, a folder, a link) gives no birth and is never opened,
// so no FIFO's writer wakes and no device acts on being opened.
TEST(URLResourceValuesTest, TheGenerationIsReadOnlyFromTheItemLookedAt) {
    TempRoot root;
    if (generationOf(root.writeFile("/probe", 1)) == 0)
        GTEST_SKIP() << "this file system keeps no generation";
    enum class Swap { fifo, otherFile, folder, link };
    const struct {
        Swap swap;
        const char* name;
    } cases[] = {{Swap::fifo, "fifo"},
                 {Swap::otherFile, "other file"},
                 {Swap::folder, "folder"},
                 {Swap::link, "link"}};
    for (const auto& c : cases) {
        const fs::path dir = root.makeFolder(std::string("/") + c.name);
        const fs::path item = root.writeFile(std::string("/") + c.name + "/budget.xlsx", 10);
        const struct statx looked = withoutCreationTime(item);
        // What takes the name, and the item whose opening would show.
        const fs::path other = dir / "other";
        switch (c.swap) {
        case Swap::fifo:
            ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
            break;
        case Swap::otherFile:
            std::ofstream(other) << "another budget";
            break;
        case Swap::folder:
            fs::create_directory(other);
            break;
        case Swap::link:
            std::ofstream(dir / "target") << "target";
            fs::create_symlink(dir / "target", other);
            break;
        }
        const fs::path watched = c.swap == Swap::link ? dir / "target" : other;
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, watched.c_str(), IN_OPEN), 0);
        fs::rename(item, dir / "budget.away");
        fs::rename(other, item);

        EXPECT_EQ(resource_detail::birthOf(looked, AT_FDCWD, item.c_str()), 0u) << c.name;
        char events[4096];
        EXPECT_LT(::read(watch, events, sizeof events), 0) << c.name << " was opened";
        ::close(watch);
    }
}
