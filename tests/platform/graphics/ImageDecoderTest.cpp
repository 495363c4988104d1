/*
 * Checks ImageDecoder, which turns a JPEG or PNG, given as bytes or as a path, into a small
 * working picture of 32-bit words, or into nothing when it refuses the input. Pictures come from
 * GeneratedPhoto, so that the same scene can be compared across formats and sizes. JPEG is
 * compared within a tolerance because its compression loses detail, while PNG results are also
 * checked for exact values. Later tests alter headers, write very large pictures and lengthen
 * files, to pin down the size limits and how much of a file the decoder depends on.
 */
#include "platform/graphics/ImageDecoder.hpp"

#include "tests/support/GeneratedPhoto.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <zlib.h>

namespace {

// A word holds red, green, blue and alpha from its highest byte down, for k from 0 to 3. Channel 1
// of 0x11223344 is shifted right by 16 and masked, which gives 0x22.
int channel(std::uint32_t word, int k) {
    return static_cast<int>((word >> (24 - 8 * k)) & 0xFF);
}

// The largest difference of any channel of any pixel.
int farthest(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    // The length of the first picture bounds the loop for both, so the second must be at least as
    // long.
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 4; ++k)
            most = std::max(most, std::abs(channel(a[i], k) - channel(b[i], k)));
    return most;
}

std::vector<std::uint32_t> decoded(const std::string& bytes) {
    // The argument's type chooses the overload: a string_view is the picture's bytes, a
    // std::string is a path. Without the conversion the bytes would be taken for a file name.
    auto picture = ImageDecoder::workingPicture(std::string_view(bytes), 9, 8);
    EXPECT_TRUE(picture);
    // A failed decode is reported above, and 72 zero words (9 x 8) stand in for it, so that
    // farthest() can still index every pixel.
    return picture.value_or(std::vector<std::uint32_t>(72));
}

} // namespace

TEST(ImageDecoderTest, JpegAndPngOfOneSceneGiveOneWorkingPicture) {
    const GeneratedPhoto photo = GeneratedPhoto::render(7, 640, 480);
    const auto fromPng = decoded(photo.png());
    // The scaled JPEG decode averages what the full decode averages; only compression (and its
    // halved colour resolution) differs.
    EXPECT_LE(farthest(decoded(photo.jpeg(95)), fromPng), 6);
    // The scene rendered at half the size must give nearly the same working picture; no JPEG is
    // involved, so the tolerance is tighter.
    EXPECT_LE(farthest(decoded(GeneratedPhoto::render(7, 320, 240).png()), fromPng), 2);
    for (std::uint32_t word : fromPng)
        EXPECT_EQ(word & 0xFF, 0xFFu) << "an opaque photo stays opaque";
}

TEST(ImageDecoderTest, WhatAFileHoldsDecidesNotItsName) {
    TempRoot root;
    const GeneratedPhoto photo = GeneratedPhoto::render(3, 200, 160);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"png-inside.jpg", photo.png()},
        {"jpeg-inside.png", photo.jpeg(90)},
        {"no-extension", photo.jpeg(90)},
    };
    // One PNG decode serves for all the cases; the tolerance of 6 leaves room for the compression
    // of the two JPEG ones.
    const auto reference = decoded(photo.png());
    for (const Case& c : cases) {
        const auto path = root.writeFile(std::string("/p/") + c.name, c.bytes);
        const auto picture = ImageDecoder::workingPicture(path.string(), 9, 8);
        ASSERT_TRUE(picture) << c.name;
        EXPECT_LE(farthest(*picture, reference), 6) << c.name;
    }
}

TEST(ImageDecoderTest, BrokenFilesFailCleanly) {
    TempRoot root;
    const std::string jpeg = GeneratedPhoto::render(5, 320, 240).jpeg(85);
    const std::string png = GeneratedPhoto::render(5, 320, 240).png();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A PNG signature is 8 bytes long and the start of a JPEG 3, so the last case swaps one for
    // the other and leaves a body that does not fit. The halved files have a good beginning, yet
    // must give no picture at all rather than a partly filled one.
    const Case cases[] = {
        {"empty", ""},
        {"text", "not a picture at all\n"},
        {"JPEG signature only", "\xFF\xD8\xFF"},
        {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2)},
        {"JPEG header alone", jpeg.substr(0, 600)},
        {"PNG cut in half", png.substr(0, png.size() / 2)},
        {"PNG signature only", png.substr(0, 8)},
        {"JPEG body behind a PNG signature", png.substr(0, 8) + jpeg.substr(3)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ImageDecoder::workingPicture(std::string_view(c.bytes), 9, 8)) << c.what;
        // The same bytes go through the path overload as well, under a fixed name that each case
        // overwrites.
        const auto path = root.writeFile("/p/broken.jpg", c.bytes);
        EXPECT_FALSE(ImageDecoder::workingPicture(path.string(), 9, 8)) << c.what;
    }
    EXPECT_FALSE(ImageDecoder::workingPicture(std::string("/no/such/file.jpg"), 9, 8));
    EXPECT_FALSE(ImageDecoder::workingPicture(root.makeFolder("/p/folder.jpg").string(), 9, 8));
    // The JPEG itself is whole here; a working width of 0 alone must be refused.
    EXPECT_FALSE(ImageDecoder::workingPicture(std::string_view(jpeg), 0, 8));
}

TEST(ImageDecoderTest, TransparencyReadsAsBlack) {
    // Left half opaque white, right half fully transparent white: premultiplied, that is black.
    std::vector<std::uint32_t> row;
    // Shrinking 18 pixels to 2 puts exactly 9 under each working pixel, so the edge between the
    // halves falls on a cell border and neither result is a mix.
    for (int x = 0; x < 18; ++x)
        row.push_back(x < 9 ? 0xFFFFFFFFu : 0xFFFFFF00u);
    const auto picture =
        ImageDecoder::workingPicture(std::string_view(GeneratedPhoto::rgbaPng(18, 1, row)), 2, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ((*picture)[0], 0xFFFFFFFFu);
    // Alpha is 0 along with the colours, so the word is all zero and not opaque black, 0x000000FF.
    EXPECT_EQ((*picture)[1], 0x00000000u);
}

TEST(ImageDecoderTest, PicturesSmallerThanTheWorkingOneFillIt) {
    // Each of the 3 x 2 source pixels has to spread over 3 x 4 working ones. A resampler that only
    // gathers source pixels into cells would leave gaps with alpha 0.
    const auto picture =
        ImageDecoder::workingPicture(std::string_view(GeneratedPhoto::render(2, 3, 2).png()), 9, 8);
    ASSERT_TRUE(picture);
    for (std::uint32_t word : *picture)
        EXPECT_EQ(word & 0xFF, 0xFFu) << "no working pixel left empty";
}

TEST(ImageDecoderTest, JpegIsDecodedAtTheSmallestScaleThatStillFeedsTheResampling) {
    struct Case {
        int width, height, denominator;
    };
    // The scaled picture must keep at least four times the working size each way, here 36 x 32,
    // unless it is decoded in full. 288 x 256 divided by 8 is exactly that; 280 / 8 is 35, one
    // short, so 4 is used. The tighter side decides: 100 x 64 could spare more width, but 64 / 4
    // is only 16, so it gets 2.
    const Case cases[] = {
        {4000, 3000, 8}, {288, 256, 8}, {280, 256, 4}, {288, 248, 4}, {144, 128, 4}, {100, 64, 2},
        {72, 64, 2},     {70, 64, 1},   {36, 32, 1},   {9, 8, 1},     {1, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageDecoder::jpegScaleDenominator(c.width, c.height, 9, 8), c.denominator)
            << c.width << "x" << c.height;
}

namespace {

// The bytes of a JPEG with the width and height of its frame header changed.
std::string withFrameSize(std::string jpeg, int width, int height) {
    // Looks for a frame header marker, FF C0 to FF CF, leaving out FF C4, which defines Huffman
    // tables. It starts behind the two bytes that open the file, and the bound keeps the size
    // fields written below inside the string.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF &&
            (static_cast<unsigned char>(jpeg[i + 1]) & 0xF0) == 0xC0 &&
            static_cast<unsigned char>(jpeg[i + 1]) != 0xC4) {
            // After the two marker bytes come two of length and one of precision, so the height is
            // at offset 5 and the width at 7, high byte first: 65000 is 0xFDE8, stored as FD E8.
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    // Without a frame header the bytes come back unchanged.
    return jpeg;
}

// The bytes of a PNG with the width and height of its header changed, its checksum made anew.
std::string withHeaderSize(std::string png, std::uint32_t width, std::uint32_t height) {
    // PNG numbers are stored with the highest byte first: 30000 is 0x7530 and becomes 00 00 75 30.
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t k = 0; k < 4; ++k)
            png[at + k] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
    };
    // The 8-byte signature, the chunk's length and its type fill the first 16 bytes; the width
    // follows, then the height at 20.
    put(16, width);
    put(20, height);
    // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12, and is stored
    // right behind them at 29. It must be computed after both sizes are in place, or the header
    // would be refused as damaged whatever its size.
    put(29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    return png;
}

} // namespace

TEST(ImageDecoderTest, PngLargerThanQtsAllocationLimitIsDecoded) {
    // A 9000 x 6000 photo takes 216 MB decoded whole; it is decoded row by row instead.
    TempRoot root;
    const std::filesystem::path path = root / "/p/large.png";
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(GeneratedPhoto::writeBandsPng(path.string(), 9000, 6000));
    const auto picture = ImageDecoder::workingPicture(path.string(), 9, 8);
    ASSERT_TRUE(picture);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) {
            // The expected grey depends on the column alone. Each working column covers exactly
            // 9000 / 9 = 1000 source columns, so the values can be compared without a tolerance.
            const auto level = static_cast<std::uint32_t>(GeneratedPhoto::bandLevel(x));
            EXPECT_EQ((*picture)[static_cast<std::size_t>(y * 9 + x)],
                      level << 24 | level << 16 | level << 8 | 0xFF)
                << x << "," << y;
        }
}

TEST(ImageDecoderTest, InterlacedPngGivesThePictureItsPlainCopyGives) {
    std::vector<std::uint32_t> words;
    const GeneratedPhoto photo = GeneratedPhoto::render(9, 61, 43);
    // The index moves three bytes per pixel, so every seventh pixel gets alpha 0x80 and the rest
    // are opaque; transparency has to survive interlacing too.
    for (std::size_t i = 0; i < photo.rgb.size(); i += 3)
        words.push_back(std::uint32_t{photo.rgb[i]} << 24 | std::uint32_t{photo.rgb[i + 1]} << 16 |
                        std::uint32_t{photo.rgb[i + 2]} << 8 | (i % 7 == 0 ? 0x80u : 0xFFu));
    const std::string plain = GeneratedPhoto::rgbaPng(61, 43, words);
    const std::string interlaced = GeneratedPhoto::rgbaPng(61, 43, words, true);
    // Makes sure the two files really differ, as otherwise the comparison below would prove
    // nothing.
    ASSERT_NE(plain, interlaced);
    // The sizes are smaller than the source, equal to it and larger.
    for (const auto& [w, h] : {std::pair{9, 8}, std::pair{61, 43}, std::pair{100, 90}}) {
        const auto a = ImageDecoder::workingPicture(std::string_view(plain), w, h);
        const auto b = ImageDecoder::workingPicture(std::string_view(interlaced), w, h);
        ASSERT_TRUE(a && b) << w << "x" << h;
        EXPECT_EQ(*a, *b) << w << "x" << h;
    }
    EXPECT_FALSE(
        ImageDecoder::workingPicture(std::string_view(interlaced.substr(0, interlaced.size() / 2)), 9, 8))
        << "an interlaced picture cut short";
}

// Each working pixel is the mean of the source pixels under it, each weighted by the share of it
// that lies inside, rounded half up: checked against the whole picture, cell by cell, for pictures
// larger and smaller than the working one, at sizes that do not divide (where a working pixel
// often lies half on one source pixel and half on the next, so the mean ends in exactly one half).
TEST(ImageDecoderTest, WorkingPixelsAreTheExactMeansOfTheAreasTheyCover) {
    TempRoot root;
    struct Case {
        int width, height, workingWidth, workingHeight;
        bool interlaced;
    };
    // Some cases shrink one side while they stretch the other: 1 x 40 to 7 x 5 widens each pixel
    // but merges rows. The 9 x 8 case changes no size, so each cell covers just one pixel.
    const Case cases[] = {
        {1003, 611, 9, 8, false}, {640, 480, 9, 8, true}, {61, 43, 16, 16, false}, {3, 2, 100, 3, false},
        {3, 2, 7, 5, true},       {1, 40, 7, 5, false},   {18, 1, 9, 8, false},    {9, 8, 9, 8, false},
    };
    for (const Case& c : cases) {
        const GeneratedPhoto photo =
            GeneratedPhoto::render(static_cast<unsigned>(c.width + c.height), c.width, c.height);
        std::vector<std::uint32_t> words;
        // Alpha goes up by 21 from pixel to pixel, modulo 256, so a mistake in weighting that
        // channel shows as well.
        for (std::size_t i = 0; i < photo.rgb.size(); i += 3)
            words.push_back(std::uint32_t{photo.rgb[i]} << 24 | std::uint32_t{photo.rgb[i + 1]} << 16 |
                            std::uint32_t{photo.rgb[i + 2]} << 8 | static_cast<std::uint32_t>(i * 7 % 256));
        const auto path = root.writeFile("/p/" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                             (c.interlaced ? "i" : "") + ".png",
                                         GeneratedPhoto::rgbaPng(c.width, c.height, words, c.interlaced));
        // The full picture supplies the source pixels for the slow reference computation below, so
        // the alpha handling is the decoder's own on both sides.
        const auto whole = ImageDecoder::fullPicture(path.string());
        const auto working = ImageDecoder::workingPicture(path.string(), c.workingWidth, c.workingHeight);
        ASSERT_TRUE(whole && working) << path;
        // In units of 1/(working pixels) of a source pixel each way, every edge is a whole unit.
        const auto overlap = [](int pixel, int cell, int length, int cells) -> std::int64_t {
            // A pixel is as long as the number of cells, and a cell as long as the number of
            // pixels. With 3 pixels and 7 cells, cell 2 spans 6 to 9: it shares 1 unit with pixel
            // 0 (0 to 7) and 2 with pixel 1 (7 to 14).
            const std::int64_t from =
                std::max<std::int64_t>(std::int64_t{pixel} * cells, std::int64_t{cell} * length);
            const std::int64_t to =
                std::min<std::int64_t>(std::int64_t{pixel + 1} * cells, std::int64_t{cell + 1} * length);
            // A pixel and a cell that do not meet give a negative length, which must count as 0.
            return std::max<std::int64_t>(0, to - from);
        };
        int wrong = 0;
        for (int cy = 0; cy < c.workingHeight; ++cy)
            for (int cx = 0; cx < c.workingWidth; ++cx) {
                // For every cell the weights add up to the source width times its height, since
                // the cell spans that many units.
                std::int64_t sums[4] = {}, weight = 0;
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) {
                        const std::int64_t w = overlap(x, cx, c.width, c.workingWidth) *
                                               overlap(y, cy, c.height, c.workingHeight);
                        if (w == 0) continue;
                        for (int k = 0; k < 4; ++k)
                            sums[k] += w * whole->rgba[4 * (static_cast<std::size_t>(y) * c.width + x) + k];
                        weight += w;
                    }
                const std::uint32_t word = (*working)[static_cast<std::size_t>(cy * c.workingWidth + cx)];
                // Adding half the weight before dividing rounds half up in whole numbers: a sum of
                // 21 over a weight of 2 is 10.5, and (42 + 2) / 4 gives 11.
                for (int k = 0; k < 4; ++k)
                    if (channel(word, k) != (2 * sums[k] + weight) / (2 * weight)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << " to " << c.workingWidth << "x"
                            << c.workingHeight;
    }
}

TEST(ImageDecoderTest, PicturesNoCameraMakesAreRefused) {
    const std::string jpeg = GeneratedPhoto::render(4, 64, 48).jpeg(90);
    const std::string png = GeneratedPhoto::render(4, 64, 48).png();
    struct Case {
        const char* what;
        std::string bytes;
        bool decodes;
    };
    // The first two cases show that the unchanged files decode, so the refused ones differ from a
    // good file only in what their header claims.
    const Case cases[] = {
        {"JPEG as it is", jpeg, true},
        {"PNG as it is", png, true},
        {"JPEG of 65,000 x 65,000", withFrameSize(jpeg, 65000, 65000), false},
        {"PNG of 30,000 x 30,000", withHeaderSize(png, 30000, 30000), false},
        {"PNG 70,000 wide", withHeaderSize(png, 70000, 10), false},
        {"PNG of 1 x 2^31 - 1", withHeaderSize(png, 1, 0x7FFFFFFF), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageDecoder::workingPicture(std::string_view(c.bytes), 9, 8).has_value(), c.decodes)
            << c.what;

    // Whole and valid, but wider than any photo.
    TempRoot root;
    const std::filesystem::path strip = root / "/p/strip.png";
    std::filesystem::create_directories(strip.parent_path());
    ASSERT_TRUE(GeneratedPhoto::writeBandsPng(strip.string(), 70000, 8));
    EXPECT_FALSE(ImageDecoder::workingPicture(strip.string(), 9, 8));
    // The strip is written again over the same file, now narrower. As 65,000 is accepted and
    // 70,000 refused, the widest accepted width lies between them.
    ASSERT_TRUE(GeneratedPhoto::writeBandsPng(strip.string(), 65000, 8));
    EXPECT_TRUE(ImageDecoder::workingPicture(strip.string(), 9, 8));
}

TEST(ImageDecoderTest, AFileIsReadOnlyAsFarAsItsPictureGoes) {
    // Files of 2 GiB named like pictures, mostly holes: read whole, each would cost its size.
    TempRoot root;
    const GeneratedPhoto photo = GeneratedPhoto::render(6, 320, 240);
    // The 2 is widened before the shift, because 2 << 30 is 2,147,483,648, one more than a 32-bit
    // int can hold.
    constexpr std::uintmax_t huge = std::uintmax_t{2} << 30;
    struct Case {
        const char* name;
        std::string start;
        bool decodes;
    };
    const Case cases[] = {
        {"zeros.jpg", "", false},
        {"text.png", "not a picture\n", false},
        {"jpeg-then-zeros.jpg", photo.jpeg(90), true},
        {"png-then-zeros.png", photo.png(), true},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = root.writeFile(std::string("/p/") + c.name, c.start);
        // Growing the file fills it up with zeros behind the picture's own end, so the decoder
        // meets them only if it reads on.
        std::filesystem::resize_file(path, huge);
        const auto picture = ImageDecoder::workingPicture(path.string(), 9, 8);
        // This has to stop the test on a mismatch, as the picture is dereferenced below.
        ASSERT_EQ(picture.has_value(), c.decodes) << c.name;
        if (c.decodes) {
            // The result must equal that of the short bytes exactly: the zeros behind them take no
            // part in it.
            EXPECT_EQ(*picture, decoded(c.start)) << c.name;
        }
    }
}
