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
// among them. Each digest is the one FileHash gives, along every path this processor has.
TEST(DigestLanesTest, EachFileGetsTheDigestFileHashGivesIt) {
    TempRoot root;
    const std::vector<std::size_t> lengths = {0,     1,     3,     55,     56,      57,   63,     64,   65,
                                              119,   120,   127,   128,    1000,    4095, 4096,   4097, 65535,
                                              65536, 65537, 65600, 200003, 1 << 20, 100,  64 * 3, 777};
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
    std::vector<std::string_view> messages(contents.begin(), contents.end());
    std::vector<std::string> held = want;
    held.erase(held.begin() + 6);

    using Path = DigestLanes::Path;
    // The one-at-a-time path runs everywhere; so do the compiler's vectors.
    EXPECT_TRUE(DigestLanes::supports(Path::scalar));
    EXPECT_TRUE(DigestLanes::supports(Path::portable));
    EXPECT_TRUE(DigestLanes::supports(DigestLanes::path()));
    for (const Path path : {Path::avx512, Path::avx2, Path::portable, Path::scalar}) {
        if (!DigestLanes::supports(path)) continue;
        const std::string name = DigestLanes::name(path);
        // Buffers kept from one call to the next give the same digests, for files and for the
        // same contents held in memory, many at once or a few; lanes with no message in them, in
        // either half of the lanes, change nothing.
        DigestLanes::Buffers buffers;
        EXPECT_EQ(DigestLanes::md5OfFiles(paths, buffers, path), want) << name;
        EXPECT_EQ(DigestLanes::md5OfFiles(one, buffers, path), std::vector<std::string>{want[2]}) << name;
        EXPECT_EQ(DigestLanes::md5OfFiles(paths, buffers, path), want) << name;
        EXPECT_TRUE(DigestLanes::md5OfFiles({}, buffers, path).empty()) << name;
        EXPECT_EQ(DigestLanes::md5OfBytes(messages, buffers, path), held) << name;
        EXPECT_EQ(DigestLanes::md5OfBytes({messages[3], messages[0]}, buffers, path),
                  (std::vector<std::string>{held[3], held[0]}))
            << name;
        const std::vector<std::string_view> nine(messages.begin() + 15, messages.begin() + 24);
        EXPECT_EQ(DigestLanes::md5OfBytes(nine, buffers, path),
                  std::vector<std::string>(held.begin() + 15, held.begin() + 24))
            << name;
    }
}
