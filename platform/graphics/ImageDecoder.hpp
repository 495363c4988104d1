#pragma once
// Photos decoded into the small picture a difference hash is taken from. One pipeline, pinned so
// that the same file always gives the same picture: a JPEG goes through libjpeg-turbo, which
// decodes it straight at a reduced scale (1/2, 1/4 or 1/8) when the reduced picture still has
// enough pixels for the resampling; everything else (PNG, GIF, BMP, ...) goes through Qt's image
// readers. What a file is comes from its first bytes, not from its name. The decoded picture is
// then shrunk to the working size by averaging the area each working pixel covers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ImageDecoder {
public:
    // The working picture of the file's first image, width x height pixels row by row from the
    // top, each a word with red in bits 31-24, green 23-16, blue 15-8 and alpha 7-0, colour
    // premultiplied by alpha. Nothing when the file cannot be read, is no picture, or its data
    // break off before the picture is complete.
    static std::optional<std::vector<std::uint32_t>> workingPicture(const std::string& path, int width,
                                                                    int height);
    // The same from the bytes of a file.
    static std::optional<std::vector<std::uint32_t>> workingPicture(std::string_view data, int width,
                                                                    int height);

    // The reduction libjpeg-turbo decodes a picture of that size at: the largest of 8, 4, 2 and 1
    // that leaves at least minimumSamples source pixels across every working pixel, each way.
    static int jpegScaleDenominator(int imageWidth, int imageHeight, int width, int height);
    static constexpr int minimumSamples = 4;
};
