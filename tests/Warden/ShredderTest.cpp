#include "Warden/shredder/Shredder.hpp"

#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace fs = std::filesystem;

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
