#include "app/AHAAlgorithm.hpp"

#include "tests/support/GeneratedPhoto.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

namespace {

using Means = std::array<int, 3>;
constexpr Means red{200, 0, 0}, green{0, 200, 0}, blue{0, 0, 200}, white{250, 250, 250};

// A 40 x 20 photo in four quarters: red top left, green top right, blue bottom left, white
// bottom right.
std::string quarters(const TempRoot& root) {
    std::vector<std::uint32_t> words;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const Means& m = y < 10 ? (x < 20 ? red : green) : (x < 20 ? blue : white);
            words.push_back(std::uint32_t(m[0]) << 24 | std::uint32_t(m[1]) << 16 | std::uint32_t(m[2]) << 8 |
                            0xFF);
        }
    return root.writeFile("/p/quarters.png", GeneratedPhoto::rgbaPng(40, 20, words)).string();
}

} // namespace

TEST(AHAAlgorithmTest, BlocksHoldTheMeansOfThePhotoTurnedUpright) {
    TempRoot root;
    const std::string photo = quarters(root);
    struct Case {
        std::int64_t orientation;
        std::array<Means, 4> blocks; // top left, top right, bottom left, bottom right
    };
    const Case cases[] = {
        {1, {red, green, blue, white}},         {0, {red, green, blue, white}},
        {9, {red, green, blue, white}},         // no orientation: as stored
        {-1, {red, green, blue, white}},        // likewise
        {2, {green, red, white, blue}},         // mirrored across
        {3, {white, blue, green, red}},         // half a turn
        {4, {blue, white, red, green}},         // mirrored up and down
        {5, {red, blue, green, white}},         // transposed
        {6, {blue, red, white, green}},         // a quarter turn clockwise
        {7, {white, green, blue, red}},         // transposed the other way
        {8, {green, white, red, blue}},         // a quarter turn anticlockwise
        {65536 + 3, {white, blue, green, red}}, // taken as 16 bits
    };
    for (const Case& c : cases) {
        const auto blocks = AHAAlgorithm::block_Osx_Getblocks(photo, 2, c.orientation);
        ASSERT_EQ(blocks.size(), 4u) << c.orientation;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(blocks.at(k), c.blocks[static_cast<std::size_t>(k)]) << c.orientation << " block " << k;
    }
}

TEST(AHAAlgorithmTest, BlocksThatDoNotDivideThePhotoEvenly) {
    TempRoot root;
    const std::string photo = quarters(root);
    // Three across: blocks of 13 x 6; the second of the top row covers 7 red and 6 green columns.
    auto blocks = AHAAlgorithm::block_Osx_Getblocks(photo, 3, 1);
    ASSERT_EQ(blocks.size(), 9u);
    EXPECT_EQ(blocks.at(1), (Means{1400 / 13, 1200 / 13, 0}));
    EXPECT_EQ(blocks.at(8), white) << "the last block starts at 26, 12";
    // More blocks than rows: each a pixel high, the rows past the picture's end on its last row.
    blocks = AHAAlgorithm::block_Osx_Getblocks(photo, 30, 1);
    ASSERT_EQ(blocks.size(), 900u);
    EXPECT_EQ(blocks.at(29 * 30), blue);
    EXPECT_EQ(blocks.at(29), green);
    // A count below one is one block: the whole photo.
    for (std::int64_t n : {0, -4, 65536 + 1}) {
        blocks = AHAAlgorithm::block_Osx_Getblocks(photo, n, 1);
        ASSERT_EQ(blocks.size(), 1u) << n;
        EXPECT_EQ(blocks.at(0),
                  (Means{(200 + 0 + 0 + 250) / 4, (0 + 200 + 0 + 250) / 4, (0 + 0 + 200 + 250) / 4}))
            << n;
    }
    EXPECT_EQ(AHAAlgorithm::block_Osx_Getblocks(photo, 65536 + 2, 1).size(), 4u) << "taken as 16 bits";
}

TEST(AHAAlgorithmTest, AFileWithoutAPictureGetsSixteenBlocksOfOneRandomColour) {
    TempRoot root;
    const std::string text = root.writeFile("/p/notes.jpg", "not a picture\n").string();
    std::set<Means> seen;
    for (const std::string& path : {text, text, text, std::string("/no/such/photo.jpg")}) {
        const auto blocks = AHAAlgorithm::block_Osx_Getblocks(path, 2, 1);
        ASSERT_EQ(blocks.size(), 16u);
        for (const auto& [key, means] : blocks) {
            EXPECT_EQ(means, blocks.at(0)) << key;
            for (int v : means) {
                EXPECT_GE(v, 0);
                EXPECT_LE(v, 254);
            }
        }
        EXPECT_EQ(blocks.rbegin()->first, 15);
        seen.insert(blocks.at(0));
    }
    EXPECT_GT(seen.size(), 1u) << "random from call to call";
}

TEST(AHAAlgorithmTest, TheBitmapAndTheSmallHelpers) {
    const auto context = AHAAlgorithm::MyCreateBitmapContext(3, 2);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->data, std::vector<unsigned char>(24, 0));
    struct Refused {
        int width, height;
        const char* says;
    };
    for (const Refused& r :
         {Refused{0, 2, "Context not created!\n"}, Refused{3, -1, "Context not created!\n"},
          Refused{70000, 70000, "Memory not allocated!\n"}}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(AHAAlgorithm::MyCreateBitmapContext(r.width, r.height)) << r.width << "x" << r.height;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.says);
    }

    // Two pixels of a row: the means are integer quotients; the skipped byte counts for nothing.
    const std::vector<unsigned char> pixels = {1, 10, 100, 77, 2, 11, 201, 99};
    EXPECT_EQ(AHAAlgorithm::getBlock(pixels, 2, 1, 0, 0, 2, 1), (Means{1, 10, 150}));
    EXPECT_EQ(AHAAlgorithm::getBlock(pixels, 2, 1, 1, 0, 1, 1), (Means{2, 11, 201}));

    EXPECT_EQ(AHAAlgorithm::min(3, -2), -2);
    EXPECT_EQ(AHAAlgorithm::min(4, 4), 4);
    EXPECT_DOUBLE_EQ(AHAAlgorithm::getPrecent(2, 8), 0.25);
    EXPECT_DOUBLE_EQ(AHAAlgorithm::getPrecent(8, 2), 0.25);
    EXPECT_DOUBLE_EQ(AHAAlgorithm::getPrecent(5, 5), 1);
}
