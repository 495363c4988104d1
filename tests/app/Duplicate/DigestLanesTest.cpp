#include "app/Duplicate/DigestLanes.hpp"

#include "app/Duplicate/FileHash.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(random());
    return s;
}

} // namespace

// Files of every length the padding treats differently, around the edges of a block, of the
// 56 bytes after which the length needs a block of its own, and of the lanes' read slots; more
// files than lanes, so lanes are handed new files as theirs end, with a file that is missing
// among them. Each digest is the one FileHash gives.
TEST(DigestLanesTest, EachFileGetsTheDigestFileHashGivesIt) {
    TempRoot root;
    const std::vector<std::size_t> lengths = {0,    1,    3,     55,    56,    57,     63,     64,    65,
                                              119,  120,  127,   128,   1000,  4095,   4096,   4097,  65535,
                                              65536, 65537, 65600, 200003, 1 << 20, 100, 64 * 3, 777};
    std::vector<std::string> paths, contents;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        contents.push_back(randomBytes(lengths[i], static_cast<unsigned>(i)));
        paths.push_back(root.writeFile("/f" + std::to_string(i), contents.back()).string());
        if (i == 5) paths.push_back((root / "/missing").string());
    }
    std::vector<std::string> want;
    for (const std::string& p : paths)
        want.push_back(FileHash::md5HashOfFileAtPath(p));
    EXPECT_EQ(want[6], "");

    EXPECT_EQ(DigestLanes::md5OfFiles(paths), want);
    const std::vector<std::string> one = {paths[2]};
    EXPECT_EQ(DigestLanes::md5OfFiles(one), std::vector<std::string>{want[2]});
    EXPECT_TRUE(DigestLanes::md5OfFiles({}).empty());

    // The same contents held in memory give the same digests, many at once or a few.
    std::vector<std::string_view> messages(contents.begin(), contents.end());
    std::vector<std::string> held = want;
    held.erase(held.begin() + 6);
    DigestLanes::Buffers kept;
    EXPECT_EQ(DigestLanes::md5OfBytes(messages, kept), held);
    EXPECT_EQ(DigestLanes::md5OfBytes({messages[3], messages[0]}, kept),
              (std::vector<std::string>{held[3], held[0]}));
    if (!DigestLanes::inStep()) GTEST_SKIP() << "this processor digests one file at a time";
    // Buffers kept from one call to the next give the same digests.
    DigestLanes::Buffers buffers;
    EXPECT_EQ(DigestLanes::md5OfFilesInStep(paths, buffers), want);
    EXPECT_EQ(DigestLanes::md5OfFilesInStep(one, buffers), std::vector<std::string>{want[2]});
    EXPECT_EQ(DigestLanes::md5OfFilesInStep(paths, buffers), want);
}
