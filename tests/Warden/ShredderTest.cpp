#include "Warden/shredder/Shredder.hpp"

#include "platform/foundation/FileDescriptor.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <set>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

namespace {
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
    constexpr int draws = 20000;
    std::srand(7);
    std::vector<int> expected;
    for (int i = 0; i < draws; ++i)
        expected.push_back(std::rand() % 256);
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
    std::srand(1);
}

namespace {
struct Extent {
    std::uint64_t logical, physical, length;
    bool operator==(const Extent&) const = default;
};

// Where a file's content lies on its device, as the file system maps it (flushed first).
std::vector<Extent> extentsOf(const fs::path& p) {
    FileDescriptor fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<Extent> out;
    if (!fd.valid()) return out;
    constexpr unsigned kMax = 256;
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

int runTool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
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
    explicit LoopVolume(const TempRoot& root)
        : image_(root / "/volume.img"), mount_(root.makeFolder("/Volume")) {
        { std::ofstream(image_.string()); }
        fs::resize_file(image_, 64 << 20);
        if (runTool({"mkfs.ext4", "-q", "-F", "-E", "nodiscard", image_.string()}) != 0) return;
        mounted_ = runTool({"mount", "-o", "loop,nodiscard", image_.string(), mount_.string()}) == 0;
    }
    ~LoopVolume() {
        if (mounted_) runTool({"umount", mount_.string()});
    }
    bool mounted() const { return mounted_; }
    const fs::path& mountPoint() const { return mount_; }
    // The bytes of the device at an offset, as they lie in the image behind the mounted volume.
    std::string deviceBytes(std::uint64_t offset, std::size_t length) const {
        std::ifstream in(image_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::string bytes(length, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(length));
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
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>('a' + i % 26);
        std::ofstream(file.string(), std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(size));
    }
    ASSERT_EQ(runTool({"sync"}), 0);
    const auto before = extentsOf(file);
    ASSERT_FALSE(before.empty());
    ASSERT_NE(volume.deviceBytes(before[0].physical, 26).find("abcdefghijklmnopqrstuvwxyz"),
              std::string::npos)
        << "the old content is where the map says";
    fs::create_hard_link(file, volume.mountPoint() / "keep.bin");

    testing::internal::CaptureStdout();
    ASSERT_EQ(shred_file(file.c_str()), 1);
    testing::internal::GetCapturedStdout();

    // The device already holds what was written: the shred flushed it before it returned. Read
    // behind the mounted volume's back, nothing of the old content is left in those blocks.
    for (const auto& e : before) {
        const std::string onDisk = volume.deviceBytes(e.physical, static_cast<std::size_t>(e.length));
        ASSERT_EQ(onDisk.size(), e.length);
        EXPECT_EQ(onDisk.find("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << "extent at " << e.logical;
        if (e.logical == 0) {
            EXPECT_EQ(std::memcmp(onDisk.data(), random_byte_ar, kShredBlockSize), 0)
                << "the first block's bytes";
        }
    }
}
