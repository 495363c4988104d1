#pragma once
// The difference hash of a photo: the photo shrunk to a tiny picture, each pixel's grey value
// compared with its left neighbour, one bit per comparison. Photos whose hashes differ in few bits
// look alike. Decoding and shrinking are platform/graphics' ImageDecoder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DHAAlgorithm {
public:
    // One pixel word of the working picture: red in bits 31-24, green 23-16, blue 15-8, alpha 7-0,
    // colour premultiplied by alpha, so a transparent pixel reads as black.
    static std::uint8_t grayValue(std::uint32_t pixel);

    // pixels holds imageWidth x imageHeight words, row by row from the top. Comparison k (rows from
    // the top, left to right, the first pixel of a row never compared with the row above) is bit
    // 63 - k: a 9 x 8 picture fills all 64 bits, comparisons past the 64th are not kept. A bit is
    // set when the left neighbour is brighter. A buffer smaller than the size it names has no hash.
    static std::optional<std::uint64_t> grayImage(const std::vector<std::uint32_t>& pixels, int imageWidth,
                                                  int imageHeight);
    // The hash of the first image in the file, shrunk to imageWidth x imageHeight. Nothing when the
    // file holds no picture that can be decoded: such a file is like no other photo, and a made-up
    // hash would only make results differ from run to run.
    static std::optional<std::uint64_t> grayImage(const std::string& path, int imageWidth, int imageHeight);
};
