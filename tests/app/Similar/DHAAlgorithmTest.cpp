/*
 * These tests check a picture hash that sets a bit wherever a pixel is brighter than its
 * right-hand neighbour, which for 9 x 8 pixels makes 64 bits. They start with single grey values
 * and small pixel buffers whose hashes can be worked out by hand. Generated scenes follow, first
 * shrunk in memory and then encoded to files and decoded again, where altered copies must stay
 * within a few bits and unrelated pictures must not. Input that yields no picture must give an
 * empty optional, which is distinct from the valid hash 0.
 */
#include "app/Similar/DHAAlgorithm.hpp"

#include "tests/support/GeneratedPhoto.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

// Channels are doubles so that blending and averaging keep their fractions until the final
// rounding.
struct Rgb {
    double r, g, b;
};

// Packs red into the top byte and alpha into the lowest, so word(255, 0, 0) is 0xFF0000FF. Nothing
// is masked: each argument must be within 0 to 255 or it spills into its neighbours.
std::uint32_t word(int r, int g, int b, int a = 255) {
    return (std::uint32_t(r) << 24) | (std::uint32_t(g) << 16) | (std::uint32_t(b) << 8) | std::uint32_t(a);
}

// Pixels are stored row by row, so (x, y) ends up at index y * w + x.
std::vector<std::uint32_t> picture(int w, int h, const std::function<std::uint32_t(int x, int y)>& at) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(at(x, y));
    return pixels;
}

// A generated photo: soft blobs of colour on a gradient, the same scene at any size. Its colours
// stay clear of white so that brightening clips nothing.
std::function<Rgb(double, double)> scene(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    // Position and radius are fractions of the picture's sides, not pixels, which is what makes a
    // scene independent of its size.
    struct Blob {
        double x, y, radius;
        Rgb colour;
    };
    std::vector<Blob> blobs;
    // Values inside braces are evaluated from left to right, so the seed settles which draw goes
    // to which field. Radii fall between 0.1 and 0.4, channels between 20 and 220.
    for (int i = 0; i < 6; ++i)
        blobs.push_back(
            {u(rng), u(rng), 0.1 + 0.3 * u(rng), {20 + 200 * u(rng), 20 + 200 * u(rng), 20 + 200 * u(rng)}});
    const double tilt = u(rng) * 6.28;
    // The lambda outlives this function, so it must hold the blobs and the tilt by copy.
    return [=](double x, double y) {
        // The sine keeps the background between 38 and 218.
        const double base = 128 + 90 * std::sin(3 * (x * std::cos(tilt) + y * std::sin(tilt)));
        Rgb c{base, base, base};
        for (const auto& b : blobs) {
            // The weight is 1 at the blob's centre and about 0.37 one radius away.
            const double k =
                std::exp(-((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)) / (b.radius * b.radius));
            // Each blob pulls the colour towards its own by the fraction k, so later blobs cover
            // earlier ones. As k stays within 0 to 1, channels remain between 20 and 220, and a
            // lift of 6 reaches at most 226.
            c = {c.r + k * (b.colour.r - c.r), c.g + k * (b.colour.g - c.g), c.b + k * (b.colour.b - c.b)};
        }
        return c;
    };
}

// The photo rendered at width x height, brightened by lift, then shrunk to 9 x 8 by averaging
// each cell's area: what a high-quality downscale gives.
std::vector<std::uint32_t> workingPicture(const std::function<Rgb(double, double)>& photo, int width,
                                          int height, double lift = 0) {
    std::vector<Rgb> full;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Sampling at pixel centres makes renderings of different sizes show the same scene
            // without a shift.
            Rgb c = photo((x + 0.5) / width, (y + 0.5) / height);
            auto q = [&](double v) { return std::clamp(std::round(v + lift), 0.0, 255.0); }; // 8-bit pixels
            full.push_back({q(c.r), q(c.g), q(c.b)});
        }
    return picture(9, 8, [&](int cx, int cy) {
        Rgb sum{0, 0, 0};
        int n = 0;
        // Each cell ends where the next begins, so the cells cover the picture without gaps or
        // overlap: at 720 x 480 a cell is 80 x 60 pixels. The width must be at least 9 and the
        // height at least 8, otherwise a cell could be empty and n zero.
        for (int y = cy * height / 8; y < (cy + 1) * height / 8; ++y)
            for (int x = cx * width / 9; x < (cx + 1) * width / 9; ++x, ++n) {
                const Rgb& p = full[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b};
            }
        return word(int(std::lround(sum.r / n)), int(std::lround(sum.g / n)), int(std::lround(sum.b / n)));
    });
}

// A missing hash makes value() throw, so it can't pass for a small distance.
int distance(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
    return std::popcount(a.value() ^ b.value());
}

} // namespace

// Each channel is weighted and cut to a whole number before the sum. White therefore gives 76 +
// 150 + 28 = 254 rather than 255. The rows fit weights of 0.30, 0.59 and 0.11: for 10 these give
// 3, 5.9 and 1.1, cut to 3 + 5 + 1.
TEST(DHAAlgorithmTest, GreyValuesTruncateEachChannel) {
    struct Case {
        std::uint32_t pixel;
        int grey;
    };
    const Case cases[] = {
        {word(255, 255, 255), 254},
        {word(0, 0, 0), 0},
        {word(255, 0, 0), 76},
        {word(0, 255, 0), 150},
        {word(0, 0, 255), 28},
        {word(10, 10, 10), 3 + 5 + 1},
        {word(0, 0, 0, 0), 0},                // transparent, premultiplied: black
        {word(200, 100, 50, 7), 60 + 59 + 5}, // alpha plays no part of its own
    };
    for (const auto& c : cases)
        EXPECT_EQ(DHAAlgorithm::grayValue(c.pixel), c.grey) << std::hex << c.pixel;
}

TEST(DHAAlgorithmTest, HashesOfPlainPictures) {
    const std::uint64_t all = ~std::uint64_t{0};
    struct Case {
        const char* what;
        int w, h;
        std::function<std::uint32_t(int, int)> at;
        std::uint64_t hash;
    };
    // The first comparison lands in the top bit, and equal neighbours give 0. White and
    // transparent columns in turn give 10101010 per row, or 0xAA. The 3 x 2 picture has two
    // comparisons per row, 11 and then 00, so its hash starts with 1100 and the unused low bits
    // stay zero. A picture one pixel wide has nothing to compare, yet still has a hash.
    const Case cases[] = {
        {"flat colour", 9, 8, [](int, int) { return word(90, 140, 30); }, 0},
        {"darkens to the right", 9, 8,
         [](int x, int) { return word(240 - 20 * x, 240 - 20 * x, 240 - 20 * x); }, all},
        {"brightens to the right", 9, 8, [](int x, int) { return word(20 * x, 20 * x, 20 * x); }, 0},
        {"transparent beside opaque white", 9, 8,
         [](int x, int) { return x % 2 ? word(0, 0, 0, 0) : word(255, 255, 255); }, 0xAAAAAAAAAAAAAAAA},
        // Each row is bright at its end, the next starts dark: no bit may come from that seam.
        {"rows never compared across", 9, 8,
         [](int x, int) { return x == 8 ? word(255, 255, 255) : word(0, 0, 0); }, 0},
        {"only the first row darkens", 9, 8,
         [](int x, int y) { return y == 0 ? word(200 - 10 * x, 0, 0) : word(5, 5, 5); }, 0xFF00000000000000},
        {"one pixel wide", 1, 8, [](int, int y) { return word(255 - y, 0, 0); }, 0},
        {"three by two", 3, 2, [](int x, int y) { return word(y ? 10 * x : 100 - 10 * x, 0, 0); },
         0xC000000000000000},
    };
    // The expected value is wrapped in an optional so that a missing hash doesn't match an
    // expected 0.
    for (const auto& c : cases)
        EXPECT_EQ(DHAAlgorithm::grayImage(picture(c.w, c.h, c.at), c.w, c.h), std::optional(c.hash))
            << c.what;
}

TEST(DHAAlgorithmTest, ABufferShortOfItsSizeHasNoHash) {
    // A 9 x 8 picture needs 72 pixels, and this buffer is one short.
    EXPECT_FALSE(DHAAlgorithm::grayImage(std::vector<std::uint32_t>(71, word(9, 9, 9)), 9, 8));
    // The buffer does hold the zero pixels asked for, so the empty size itself has to be refused.
    EXPECT_FALSE(DHAAlgorithm::grayImage(std::vector<std::uint32_t>{}, 0, 0));
    // -1 times -1 is 1, which matches the length of the buffer, so comparing the product alone
    // would let these sides through.
    EXPECT_FALSE(DHAAlgorithm::grayImage(std::vector<std::uint32_t>{word(1, 1, 1)}, -1, -1));
}

TEST(DHAAlgorithmTest, LookalikesAreNearAndStrangersFar) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        const auto photo = scene(seed);
        const auto original = DHAAlgorithm::grayImage(workingPicture(photo, 720, 480), 9, 8);
        EXPECT_EQ(DHAAlgorithm::grayImage(workingPicture(photo, 720, 480), 9, 8), original) << seed;
        EXPECT_LE(distance(DHAAlgorithm::grayImage(workingPicture(photo, 360, 240), 9, 8), original), 3)
            << "resized " << seed;
        // Lifting all channels equally hardly changes which neighbour is brighter; rounding and
        // truncation can still tip close pairs, hence the allowance of 3 bits.
        EXPECT_LE(distance(DHAAlgorithm::grayImage(workingPicture(photo, 720, 480, 6), 9, 8), original), 3)
            << "brightened " << seed;
        const auto stranger = DHAAlgorithm::grayImage(workingPicture(scene(seed + 100), 720, 480), 9, 8);
        // The gap between 3 and 16 is deliberate room: copies must fall below it and strangers
        // above.
        EXPECT_GT(distance(stranger, original), 16) << "unrelated " << seed;
    }
}

TEST(DHAAlgorithmTest, PhotoFilesNearTheirCopiesAndFarFromStrangers) {
    TempRoot root;
    // Returns the path as a string, which selects the grayImage overload that decodes a file
    // instead of taking pixels.
    const auto save = [&](const std::string& name, const std::string& bytes) {
        return root.writeFile("/p/" + name, bytes).string();
    };
    for (unsigned seed : {21u, 22u, 23u, 24u, 25u}) {
        const std::string s = std::to_string(seed);
        const GeneratedPhoto photo = GeneratedPhoto::render(seed, 800, 600);
        const auto original = DHAAlgorithm::grayImage(save(s + ".jpg", photo.jpeg(90)), 9, 8);
        // Stops here if decoding failed, since the distances below need a value.
        ASSERT_TRUE(original) << seed;
        EXPECT_EQ(DHAAlgorithm::grayImage(save(s + "-again.jpg", photo.jpeg(90)), 9, 8), original);
        // Each row changes one thing about the same scene. The PNG bytes are also saved under a
        // .jpg name, so that row passes only if the format is recognised from the content rather
        // than the extension.
        const struct {
            const char* what;
            std::string bytes;
        } copies[] = {
            {"resized", GeneratedPhoto::render(seed, 400, 300).jpeg(90)},
            {"recompressed", photo.jpeg(40)},
            {"as PNG", photo.png()},
            {"brightened", GeneratedPhoto::render(seed, 800, 600, 8).jpeg(90)},
            {"cropped by a few pixels", GeneratedPhoto::render(seed, 800, 600, 0, 4).jpeg(90)},
        };
        for (const auto& copy : copies)
            EXPECT_LE(distance(DHAAlgorithm::grayImage(save(s + "-copy.jpg", copy.bytes), 9, 8), original), 3)
                << seed << " " << copy.what;
        const auto stranger = DHAAlgorithm::grayImage(
            save(s + "-other.jpg", GeneratedPhoto::render(seed + 100, 800, 600).jpeg(90)), 9, 8);
        // The bound is looser than the 16 used for the in-memory scenes, but still well clear of
        // the 3 bits granted to copies.
        EXPECT_GT(distance(stranger, original), 10) << seed;
    }
}

TEST(DHAAlgorithmTest, FilesWithNoPictureHaveNoHash) {
    TempRoot root;
    const std::string jpeg = GeneratedPhoto::render(4, 320, 240).jpeg(80);
    EXPECT_FALSE(DHAAlgorithm::grayImage(root.writeFile("/p/notes.jpg", "shopping list\n").string(), 9, 8));
    EXPECT_FALSE(DHAAlgorithm::grayImage(root.writeFile("/p/empty.png", "").string(), 9, 8));
    // The first third of a valid JPEG still starts like a picture, so this checks that a partial
    // decode gives no hash rather than the hash of what could be read.
    EXPECT_FALSE(DHAAlgorithm::grayImage(
        root.writeFile("/p/cut.jpg", jpeg.substr(0, jpeg.size() / 3)).string(), 9, 8));
    EXPECT_FALSE(DHAAlgorithm::grayImage((root / "/p/missing.jpg").string(), 9, 8));
}

// The hashes of checked-in pictures, so that a change in the decoding pipeline shows here.
TEST(DHAAlgorithmTest, GoldenHashesOfTheFixturePictures) {
    // The path is built from the source directory, so the test doesn't depend on the directory it
    // is run from.
    const std::string folder = std::string(TIDVEL_SOURCE_DIR) + "/tests/app/Similar/photo-fixtures/";
    // Unlike the tests above, these must match to the bit. The two meadow files share one hash, as
    // do the two harbour files.
    const struct {
        const char* name;
        std::uint64_t hash;
    } golden[] = {
        {"meadow.jpg", 0xe080000880c00000},  {"meadow-small.jpg", 0xe080000880c00000},
        {"harbour.png", 0x41c34c7c7cfcbfef}, {"harbour-png-inside.jpg", 0x41c34c7c7cfcbfef},
        {"dunes.jpg", 0x3838789d9999fbf7},
    };
    for (const auto& g : golden) {
        const auto hash = DHAAlgorithm::grayImage(folder + g.name, 9, 8);
        ASSERT_TRUE(hash) << g.name;
        // The actual hash is printed in hex, in the same form as the table, so the two can be
        // compared by eye.
        EXPECT_EQ(*hash, g.hash) << g.name << std::hex << " 0x" << *hash;
    }
}
