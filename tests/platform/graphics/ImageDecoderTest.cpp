#include "platform/graphics/ImageDecoder.hpp"

#include "tests/support/GeneratedPhoto.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

int channel(std::uint32_t word, int k) {
    return static_cast<int>((word >> (24 - 8 * k)) & 0xFF);
}

// The largest difference of any channel of any pixel.
int farthest(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 4; ++k)
            most = std::max(most, std::abs(channel(a[i], k) - channel(b[i], k)));
    return most;
}

std::vector<std::uint32_t> decoded(const std::string& bytes) {
    auto picture = ImageDecoder::workingPicture(std::string_view(bytes), 9, 8);
    EXPECT_TRUE(picture);
    return picture.value_or(std::vector<std::uint32_t>(72));
}

} // namespace

TEST(ImageDecoderTest, JpegAndPngOfOneSceneGiveOneWorkingPicture) {
    const GeneratedPhoto photo = GeneratedPhoto::render(7, 640, 480);
    const auto fromPng = decoded(photo.png());
    // The scaled JPEG decode averages what the full decode averages; only compression (and its
    // halved colour resolution) differs.
    EXPECT_LE(farthest(decoded(photo.jpeg(95)), fromPng), 6);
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
        const auto path = root.writeFile("/p/broken.jpg", c.bytes);
        EXPECT_FALSE(ImageDecoder::workingPicture(path.string(), 9, 8)) << c.what;
    }
    EXPECT_FALSE(ImageDecoder::workingPicture(std::string("/no/such/file.jpg"), 9, 8));
    EXPECT_FALSE(ImageDecoder::workingPicture(root.makeFolder("/p/folder.jpg").string(), 9, 8));
    EXPECT_FALSE(ImageDecoder::workingPicture(std::string_view(jpeg), 0, 8));
}

TEST(ImageDecoderTest, TransparencyReadsAsBlack) {
    // Left half opaque white, right half fully transparent white: premultiplied, that is black.
    std::vector<std::uint32_t> row;
    for (int x = 0; x < 18; ++x)
        row.push_back(x < 9 ? 0xFFFFFFFFu : 0xFFFFFF00u);
    const auto picture =
        ImageDecoder::workingPicture(std::string_view(GeneratedPhoto::rgbaPng(18, 1, row)), 2, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ((*picture)[0], 0xFFFFFFFFu);
    EXPECT_EQ((*picture)[1], 0x00000000u);
}

TEST(ImageDecoderTest, PicturesSmallerThanTheWorkingOneFillIt) {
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
    const Case cases[] = {
        {4000, 3000, 8}, {288, 256, 8}, {280, 256, 4}, {288, 248, 4}, {144, 128, 4}, {100, 64, 2},
        {72, 64, 2},     {70, 64, 1},   {36, 32, 1},   {9, 8, 1},     {1, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageDecoder::jpegScaleDenominator(c.width, c.height, 9, 8), c.denominator)
            << c.width << "x" << c.height;
}

TEST(ImageDecoderTest, AFileIsReadOnlyAsFarAsItsPictureGoes) {
    // Files of 2 GiB named like pictures, mostly holes: read whole, each would cost its size.
    TempRoot root;
    const GeneratedPhoto photo = GeneratedPhoto::render(6, 320, 240);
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
        std::filesystem::resize_file(path, huge);
        const auto picture = ImageDecoder::workingPicture(path.string(), 9, 8);
        ASSERT_EQ(picture.has_value(), c.decodes) << c.name;
        if (c.decodes) {
            EXPECT_EQ(*picture, decoded(c.start)) << c.name;
        }
    }
}
