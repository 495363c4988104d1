#pragma once
// A second signature of a photo: the mean colour of each block of an n x n grid laid over the
// photo turned upright. The similar-image finder groups by the difference hash; this one is kept
// beside it for comparing photos by their colour layout.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class AHAAlgorithm {
public:
    // A bitmap to draw into: width x heigth pixels of 4 bytes, red, green, blue and one byte
    // skipped, 4 x width bytes a row, every byte 0 to begin with.
    struct BitmapContext {
        int width = 0;
        int heigth = 0;
        std::vector<unsigned char> data;
    };

    // Block index (row x n + column) to the block's mean red, green and blue. blockCount and
    // orientation are taken as 16-bit values; n below 1 counts as 1 and an orientation outside
    // 0 to 8 as 0. The photo is turned upright by its orientation (2 mirrored across, 3 half a
    // turn, 4 mirrored up and down, 5 to 8 the quarter turns with and without a mirror, which
    // exchange width and height). A file that holds no picture gives the keys 0 to 15, all with
    // the same three random values from 0 to 254.
    static std::map<int, std::array<int, 3>>
    block_Osx_Getblocks(const std::string& path, std::int64_t blockCount, std::int64_t orientation);
    // The mean red, green and blue (integer division) of the box in a buffer laid out as a
    // BitmapContext's of imageWidth x imageHeight pixels.
    static std::array<int, 3> getBlock(const std::vector<unsigned char>& pixels, int imageWidth,
                                       int imageHeight, int boxX, int boxY, int boxW, int boxH);
    // Nothing, after a line on standard error, when the bitmap cannot be had: "Memory not
    // allocated!" for a size no picture has, "Context not created!" for an empty one.
    static std::optional<BitmapContext> MyCreateBitmapContext(int width, int heigth);
    static int min(int one, int two);
    // The smaller divided by the larger.
    static double getPrecent(double p1, double p2);
};
