#pragma once
// Photos decoded into the small picture a difference hash is taken from. One pipeline, pinned so
// that the same file always gives the same picture: a JPEG goes through libjpeg-turbo, which
// decodes it straight at a reduced scale (1/2, 1/4 or 1/8) when the reduced picture still has
// enough pixels for the resampling; a PNG through libpng, row by row; the other picture formats
// (GIF, BMP, TIFF, WebP) through Qt's reader of that format. What a file is comes from its first
// bytes, not from its name, and a file is read as it is decoded, never whole: a JPEG or PNG
// decode holds one block of the file and one row of the picture (a progressive JPEG its
// coefficients, up to a bound), whatever their sizes; the other formats are decoded whole under
// Qt's allocation limit. The rows are shrunk to the working size as they come, by averaging the
// area each working pixel covers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ImageDecoder {
public:
    // The working picture of the file's first image, width x height pixels row by row from the
    // top, each a word with red in bits 31-24, green 23-16, blue 15-8 and alpha 7-0, colour
    // premultiplied by alpha. Nothing when the file cannot be read, is no picture, is larger
    // than any photo, or its data break off before the picture is complete.
    static std::optional<std::vector<std::uint32_t>> workingPicture(const std::string& path, int width,
                                                                    int height);
    // The same from the bytes of a file.
    static std::optional<std::vector<std::uint32_t>> workingPicture(std::string_view data, int width,
                                                                    int height);

    // A picture at its own size: width x height pixels of 4 bytes (red, green, blue, alpha, colour
    // premultiplied), row by row from the top.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgba;
    };
    // The file's first image whole, through the same readers; nothing where workingPicture gives
    // nothing. It holds the whole picture, so it is for what needs every pixel.
    static std::optional<Picture> fullPicture(const std::string& path);

    // The reduction libjpeg-turbo decodes a picture of that size at: the largest of 8, 4, 2 and 1
    // that leaves at least minimumSamples source pixels across every working pixel, each way.
    static int jpegScaleDenominator(int imageWidth, int imageHeight, int width, int height);
    static constexpr int minimumSamples = 4;

    // Pictures no camera makes are refused before they are decoded: a side longer than a JPEG's
    // longest, or more pixels than the largest multi-shot photos have.
    static constexpr std::uint64_t maximumSide = 65535;
    static constexpr std::uint64_t maximumPixels = 500'000'000;
    // What one JPEG decode may take: a progressive picture keeps its coefficients whole, a
    // 9000 x 6000 photo about 160 MB of them. A picture needing more is not decoded.
    static constexpr long maximumDecoderMemory = 256L * 1024 * 1024;
};
