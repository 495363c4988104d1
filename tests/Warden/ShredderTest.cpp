/*
 * Checks shred_file and rand_byte on real files: what gets overwritten, what must be left alone
 * and what is reported back. Several tests look at the content through a hard link, an open
 * descriptor or the image behind a loop mount, so the outcome does not hang on the name that was
 * shredded. Expected block content is taken from random_byte_ar after the call. The results seen
 * here are 1 for a completed shred, 0 for a path that is refused and 10 for a failed write. Tests
 * that mount a volume are skipped unless run as root.
 */
#include "Warden/shredder/Shredder.hpp"

#include "platform/foundation/FileDescriptor.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/falloc.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <set>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

namespace {
// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

TEST(ShredderTest, OverwritesInPlaceToTheOldLength) {
    TempRoot root;
    struct Case {
        std::size_t size;
        int blocks;
    };
    // The callback counts whole blocks only: kShredBlockSize + 3 gives 1 and 3 * kShredBlockSize +
    // 7 gives 3, the short tail adding none. An empty file and a one-byte file still return 1,
    // with no call.
    const Case cases[] = {
        {0, 0}, {1, 0}, {kShredBlockSize, 1}, {kShredBlockSize + 3, 1}, {3 * kShredBlockSize + 7, 3}};
    for (const auto& c : cases) {
        auto f = root.writeFile("/f" + std::to_string(c.size), c.size);
        // A second name for the same blocks shows what was written where the content lay.
        fs::path keep = root / ("/keep" + std::to_string(c.size));
        fs::create_hard_link(f, keep);
        const std::string before = readAll(f);
        int blocks = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(shred_file(f.c_str(), [&] { ++blocks; }), 1) << c.size;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "- - - - -\npass_count: 1\n");
        EXPECT_EQ(blocks, c.blocks) << c.size;
        const std::string after = readAll(keep);
        ASSERT_EQ(after.size(), c.size);
        // Very short content could match its random replacement by chance, one time in 256 for a
        // single byte, so a difference is demanded only of longer files.
        if (c.size > 64) {
            EXPECT_NE(after, before) << c.size;
        }
        if (c.size >= kShredBlockSize) {
            EXPECT_EQ(std::memcmp(after.data(), random_byte_ar, kShredBlockSize), 0)
                << "the buffer is each block";
        }
    }
}

TEST(ShredderTest, RefusesWhatIsNotARegularFileAndNeverFollowsALink) {
    TempRoot root;
    auto target = root.writeFile("/target", "do not touch");
    fs::create_symlink(target, root / "/link");
    root.makeFolder("/folder");
    testing::internal::CaptureStdout();
    EXPECT_EQ(shred_file((root / "/link").c_str()), 0);
    EXPECT_EQ(shred_file((root / "/folder").c_str()), 0);
    EXPECT_EQ(shred_file((root / "/missing").c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing opened, no pass";
    EXPECT_EQ(readAll(target), "do not touch");
    EXPECT_FALSE(fs::exists(root / "/missing")) << "a missing file is not created";
}

// The bytes are the C generator's values taken modulo 256: the same sequence for the same seed,
// and every byte value among a few thousand draws (a narrower or constant source would leave
// old content easier to guess).
TEST(ShredderTest, RandByteIsTheCGeneratorModuloAByteAndReachesEveryValue) {
    // With 20000 draws each of the 256 values is expected about 78 times, so a missing one points
    // to the source and not to luck.
    constexpr int draws = 20000;
    std::srand(7);
    std::vector<int> expected;
    for (int i = 0; i < draws; ++i)
        expected.push_back(std::rand() % 256);
    // Seeding again replays the same sequence. rand_byte must take exactly one generator value per
    // call, or the two lists drift apart.
    std::srand(7);
    std::vector<int> drawn;
    std::set<int> seen;
    for (int i = 0; i < draws; ++i) {
        drawn.push_back(rand_byte());
        seen.insert(drawn.back());
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 255);
    // Seed 1 is what the generator uses when srand was never called, so later tests in this
    // process do not inherit seed 7.
    std::srand(1);
}

namespace {
struct Extent {
    std::uint64_t logical, physical, length;
    bool operator==(const Extent&) const = default;
};

// Where a file's content lies on its device, as the file system maps it (flushed first).
std::vector<Extent> extentsOf(const fs::path& p) {
    // An empty result stands for a failed open or a failed query as well as for a file with no
    // mapped extents, so callers must check for it.
    FileDescriptor fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<Extent> out;
    if (!fd.valid()) return out;
    constexpr unsigned kMax = 256;
    // The extent records follow the header directly in memory, so one buffer has room for both.
    // The kernel fills in at most kMax records, and a file in more pieces than that would be
    // mapped only in part.
    std::vector<char> buffer(sizeof(fiemap) + kMax * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kMax;
    if (::ioctl(fd.get(), FS_IOC_FIEMAP, map) != 0) return out;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
        out.push_back(
            {map->fm_extents[i].fe_logical, map->fm_extents[i].fe_physical, map->fm_extents[i].fe_length});
    return out;
}

// Runs a program found through PATH and waits for it. Returns its exit status, or -1 if it could
// not be started or was ended by a signal. The arguments are taken by value because argv needs
// writable pointers, which point into these strings until the call returns.
int runTool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // The argument array must end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A small ext4 file system in an image file, loop-mounted inside the temporary root for one test.
class LoopVolume {
public:
    // Any step that fails leaves mounted_ false instead of throwing on a tool's error, so a test
    // must ask mounted() before using the volume.
    explicit LoopVolume(const TempRoot& root)
        : image_(root / "/volume.img"), mount_(root.makeFolder("/Volume")) {
        { std::ofstream(image_.string()); }
        // 64 << 20 is 67108864 bytes. Growing an empty file this way sets its length without
        // writing the content.
        fs::resize_file(image_, 64 << 20);
        // Discards are turned off here and in the mount, since a discard could clear freed blocks
        // in the image and make old content vanish without having been overwritten.
        if (runTool({"mkfs.ext4", "-q", "-F", "-E", "nodiscard", image_.string()}) != 0) return;
        mounted_ = runTool({"mount", "-o", "loop,nodiscard", image_.string(), mount_.string()}) == 0;
    }
    // The volume must be unmounted before the temporary root is removed. Tests declare the
    // TempRoot first, so this destructor runs before that one.
    ~LoopVolume() {
        if (mounted_) runTool({"umount", mount_.string()});
    }
    bool mounted() const { return mounted_; }
    const fs::path& mountPoint() const { return mount_; }
    // The bytes of the device at an offset, as they lie in the image behind the mounted volume.
    std::string deviceBytes(std::uint64_t offset, std::size_t length) const {
        // The file system fills the whole image with no partition table in front, so a device
        // offset is also an offset in the image. Data still waiting in the mounted volume's cache
        // does not show up here.
        std::ifstream in(image_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::string bytes(length, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(length));
        // A read that runs past the end of the image gives a shorter string, which callers notice
        // by its size.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return bytes;
    }

private:
    fs::path image_, mount_;
    bool mounted_ = false;
};
} // namespace

TEST(ShredderTest, WritesTheFilesOwnBlocksAndPutsThemOnTheDisk) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a volume needs root";
    TempRoot root;
    LoopVolume volume(root);
    ASSERT_TRUE(volume.mounted()) << "cannot mount an ext4 image here";
    const fs::path file = volume.mountPoint() / "secret.bin";
    const std::size_t size = 4 * kShredBlockSize + 123;
    {
        std::string content(size, '\0');
        // The alphabet repeats every 26 bytes, so any 51 consecutive bytes of the old content hold
        // one full run from a to z. Searching for that run finds even a small remnant.
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>('a' + i % 26);
        std::ofstream(file.string(), std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(size));
    }
    // The content has to reach the device before it is mapped, because ext4 may delay choosing
    // blocks until data is written out.
    ASSERT_EQ(runTool({"sync"}), 0);
    const auto before = extentsOf(file);
    ASSERT_FALSE(before.empty());
    ASSERT_NE(volume.deviceBytes(before[0].physical, 26).find("abcdefghijklmnopqrstuvwxyz"),
              std::string::npos)
        << "the old content is where the map says";
    // The second name keeps the inode and its blocks in use whatever becomes of the first name, so
    // the old extents are not handed to something else.
    fs::create_hard_link(file, volume.mountPoint() / "keep.bin");

    testing::internal::CaptureStdout();
    ASSERT_EQ(shred_file(file.c_str()), 1);
    testing::internal::GetCapturedStdout();

    // The device already holds what was written: the shred flushed it before it returned. Read
    // behind the mounted volume's back, nothing of the old content is left in those blocks.
    for (const auto& e : before) {
        // The map taken before the shred is used on purpose: it names the places where the old
        // content lay. Extent lengths are whole file system blocks, so the unused space after the
        // file's last byte is searched too.
        const std::string onDisk = volume.deviceBytes(e.physical, static_cast<std::size_t>(e.length));
        ASSERT_EQ(onDisk.size(), e.length);
        EXPECT_EQ(onDisk.find("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << "extent at " << e.logical;
        // Only the extent at logical offset 0 starts with the file's first block, so only there
        // does the buffer line up with the start of the bytes read.
        if (e.logical == 0) {
            EXPECT_EQ(std::memcmp(onDisk.data(), random_byte_ar, kShredBlockSize), 0)
                << "the first block's bytes";
        }
    }
}

TEST(ShredderTest, ASparseFileIsOverwrittenWhereItHoldsDataAndTheVolumeKeepsItsFreeSpace) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a volume needs root";
    TempRoot root;
    LoopVolume volume(root);
    ASSERT_TRUE(volume.mounted()) << "cannot mount an ext4 image here";
    // A gigabyte that holds three stretches of data on a volume of 64 MB.
    const fs::path file = volume.mountPoint() / "sparse.bin";
    // 1 << 30 is 1073741824 bytes, sixteen times the volume's size, so filling the holes could not
    // succeed.
    const std::int64_t apparent = std::int64_t(1) << 30;
    struct Stretch {
        off_t at;
        std::size_t size;
    };
    // The second stretch starts at 314572800. The last starts 5000 bytes before the end and
    // finishes exactly at the apparent size, which is what gives the file its length.
    const Stretch stretches[] = {
        {0, kShredBlockSize + 100}, {300 << 20, 3 * kShredBlockSize}, {apparent - 5000, 5000}};
    {
        FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd.valid());
        for (const auto& s : stretches) {
            const std::string content(s.size, 'Q');
            // Writing at an offset beyond the current end leaves a hole in between, so only the
            // three stretches take up blocks.
            ASSERT_EQ(::pwrite(fd.get(), content.data(), content.size(), s.at), static_cast<ssize_t>(s.size));
        }
    }
    fs::create_hard_link(file, volume.mountPoint() / "keep.bin");
    ASSERT_EQ(runTool({"sync"}), 0);
    // The struct keyword is needed because a function of the same name hides the type.
    struct statvfs before {};
    struct stat stBefore {};
    ASSERT_EQ(::statvfs(volume.mountPoint().c_str(), &before), 0);
    ASSERT_EQ(::stat(file.c_str(), &stBefore), 0);

    testing::internal::CaptureStdout();
    EXPECT_EQ(shred_file(file.c_str()), 1);
    testing::internal::GetCapturedStdout();

    // Delayed allocation is settled before the second measurement, as it was before the first.
    // Otherwise blocks still to be allocated could blur the comparison.
    ASSERT_EQ(runTool({"sync"}), 0);
    struct statvfs after {};
    struct stat stAfter {};
    ASSERT_EQ(::statvfs(volume.mountPoint().c_str(), &after), 0);
    ASSERT_EQ(::stat(file.c_str(), &stAfter), 0);
    const auto freeBytes = [](const struct statvfs& v) {
        return std::int64_t(v.f_bfree) * std::int64_t(v.f_frsize);
    };
    std::printf("free space of the volume: %lld bytes before the shred, %lld after\n",
                static_cast<long long>(freeBytes(before)), static_cast<long long>(freeBytes(after)));
    EXPECT_EQ(freeBytes(after), freeBytes(before)) << "the holes were written";
    // Free space speaks for the volume and the block count for this file, so blocks gained here
    // cannot be hidden by blocks freed elsewhere.
    EXPECT_EQ(stAfter.st_blocks, stBefore.st_blocks);
    EXPECT_EQ(stAfter.st_size, apparent);

    FileDescriptor keep(::open((volume.mountPoint() / "keep.bin").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(keep.valid());
    for (const auto& s : stretches) {
        std::string now(s.size, '\0');
        ASSERT_EQ(::pread(keep.get(), now.data(), now.size(), s.at), static_cast<ssize_t>(s.size));
        // A single Q turns up in random data about once in 256 bytes, so only a run of eight is
        // taken as old content.
        EXPECT_EQ(now.find("QQQQQQQQ"), std::string::npos) << "the data at " << s.at << " is still there";
    }
    std::string first(kShredBlockSize, '\0');
    ASSERT_EQ(::pread(keep.get(), first.data(), first.size(), 0), static_cast<ssize_t>(kShredBlockSize));
    EXPECT_EQ(std::memcmp(first.data(), random_byte_ar, kShredBlockSize), 0)
        << "a whole block takes the buffer";
}

TEST(ShredderTest, AWriteThatFailsIsToldAndLeavesTheRestAsItWas) {
    TempRoot root;
    const std::size_t size = 3 * kShredBlockSize;
    const fs::path file = root.writeFile("/f", std::string(size, 'Q'));
    // The file size limit makes the second block's write fail, as a full disk would.
    const std::string failure = [&]() -> std::string {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return "no pipe";
        // The size limit applies to a whole process and an unprivileged one cannot raise its hard
        // limit again, so it is set in a child.
        const pid_t pid = ::fork();
        // The child's standard error goes into the pipe. SIGXFSZ is ignored because its default
        // action would kill the child, while ignoring it lets the write fail with EFBIG, whose
        // text is "File too large". _exit passes the result on as the exit status and skips
        // destructors, so the child does not remove the parent's temporary folder.
        if (pid == 0) {
            ::dup2(pipeFds[1], 2);
            ::signal(SIGXFSZ, SIG_IGN);
            // The limit lies 4096 bytes into the second block, so the first block fits in full and
            // the second can be written in part at most.
            rlimit limit{kShredBlockSize + 4096, kShredBlockSize + 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::fclose(stdout);
            ::_exit(shred_file(file.c_str()));
        }
        ::close(pipeFds[1]);
        std::string log;
        char buffer[512];
        // Reading ends when the last write end is closed, which is why the parent closes its own
        // copy first. The pipe is emptied before waiting, so a long log cannot block the child.
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            log.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 10)
            return "result " + std::to_string(WEXITSTATUS(status));
        if (log.find("stopped at byte") == std::string::npos ||
            log.find("File too large") == std::string::npos)
            return "the failure was not told: " + log;
        return "";
    }();
    EXPECT_EQ(failure, "");
    const std::string after = readAll(file);
    ASSERT_EQ(after.size(), size) << "the file keeps its length";
    EXPECT_EQ(after.substr(0, kShredBlockSize).find("QQQQQQQQ"), std::string::npos)
        << "the first block overwritten";
    // The 4096 bytes between the first block and the limit are left out of both checks, since a
    // partial write may have changed them.
    const std::size_t limit = kShredBlockSize + 4096;
    EXPECT_EQ(after.substr(limit), std::string(size - limit, 'Q'))
        << "what could not be written is left as it was";
}

TEST(ShredderTest, WhatIsNoRegularFileIsNeverOpened) {
    TempRoot root;
    // A FIFO opened for writing lets a waiting reader go; root must not reach it.
    const fs::path fifo = root / "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    std::atomic<bool> readerWoken{false};
    std::thread reader([&] {
        // Opening a FIFO for reading blocks until some process opens it for writing, so getting
        // past this line shows that a writer came.
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        readerWoken = true;
        if (fd >= 0) ::close(fd);
    });
    // Gives the reader time to reach its blocking open. Until the join only EXPECT is used,
    // because an ASSERT would return with the thread still joinable and std::terminate would end
    // the program.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    testing::internal::CaptureStdout();
    EXPECT_EQ(shred_file(fifo.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(readerWoken) << "the FIFO was opened";
    // Lets the blocked reader go so that the join can finish. With O_NONBLOCK this open fails at
    // once instead of hanging if no reader is there.
    FileDescriptor release(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    reader.join();

    // A device node is not opened either: its open alone may act.
    if (::geteuid() == 0) {
        const fs::path device = root / "/device";
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        FileDescriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        ASSERT_TRUE(watch.valid());
        // The watch is set after the node is made and before the shred, so an open reported here
        // can come from the shred.
        ASSERT_GE(::inotify_add_watch(watch.get(), device.c_str(), IN_OPEN), 0);
        EXPECT_EQ(shred_file(device.c_str()), 0);
        char events[4096];
        // The descriptor does not block, so with no event queued the read returns -1. A positive
        // count would mean that an open was seen.
        EXPECT_LE(::read(watch.get(), events, sizeof events), 0) << "the device was opened";
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no pass began";
}

// The owner of a file may cut it or punch holes in it while root overwrites it: root's writes
// must then neither make it longer again nor take room in its new holes.
TEST(ShredderTest, AFileCutOrHolePunchedWhileItIsShreddedIsWrittenOnlyWhereItStillHoldsData) {
    TempRoot root;
    const off_t block = static_cast<off_t>(kShredBlockSize);
    struct Case {
        const char* what;
        // An ASSERT inside one of these functions leaves only that function, and the test then
        // goes on to its size checks.
        std::function<void(int fd)> change; // done once the first block is written
        off_t size;                         // what the file's size must be after the shred
        off_t allocatedAtMost;
    };
    const Case cases[] = {
        {"holes punched in all but the first two blocks",
         [&](int fd) {
             // Frees blocks 2 to 7 counting from 0. FALLOC_FL_KEEP_SIZE leaves the length at 8
             // blocks, so the size check and the allocation check expect different numbers.
             ASSERT_EQ(::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 2 * block, 6 * block), 0);
         },
         8 * block, 2 * block},
        {"cut to nothing", [](int fd) { ASSERT_EQ(::ftruncate(fd, 0), 0); }, 0, 0},
        {"cut inside the second block", [&](int fd) { ASSERT_EQ(::ftruncate(fd, block + block / 2), 0); },
         block + block / 2, 2 * block},
    };
    for (const auto& c : cases) {
        const fs::path file = root.writeFile("/f", std::string(8 * kShredBlockSize, 'Q'));
        // The descriptor stays tied to the inode, so the changes and the later fstat reach the
        // same file whatever happens to its path.
        FileDescriptor owner(::open(file.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(owner.valid());
        // Gets the blocks allocated before the shred begins, so a change made midway acts on real
        // blocks and not on data waiting in the cache.
        ASSERT_EQ(::fsync(owner.get()), 0);
        int blocks = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(shred_file(file.c_str(),
                             [&] {
                                 // The change happens between two blocks of the same shred, so
                                 // anything learned about size or holes before the first block is
                                 // out of date for the rest. The result must still be 1: a cut
                                 // file is no failure.
                                 if (++blocks == 1) c.change(owner.get());
                             }),
                  1)
            << c.what;
        testing::internal::GetCapturedStdout();
        struct stat st {};
        ASSERT_EQ(::fstat(owner.get(), &st), 0);
        EXPECT_EQ(st.st_size, c.size) << c.what << ": the shred changed the file's length";
        // st_blocks counts units of 512 bytes whatever the file system's block size. The limit is
        // an upper bound because a file system may store less.
        EXPECT_LE(st.st_blocks * 512, c.allocatedAtMost) << c.what << ": the shred took room again";
        fs::remove(file);
    }
}
