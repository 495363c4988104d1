/*
 * Reduces a picture to 64 brightness comparisons packed into one integer. The overload taking a
 * path has the file decoded at the requested size and hands the pixels to the other overload,
 * which greys them all before comparing neighbours. Either one returns nullopt when it has no
 * usable pixels.
 */
#include "app/Similar/DHAAlgorithm.hpp"

#include "platform/graphics/ImageDecoder.hpp"

std::uint8_t DHAAlgorithm::grayValue(std::uint32_t pixel) {
    const auto red = static_cast<double>((pixel >> 24) & 0xFF);
    const auto green = static_cast<double>((pixel >> 16) & 0xFF);
    const auto blue = static_cast<double>((pixel >> 8) & 0xFF);
    // Each product is truncated on its own, so white comes out as 254.
    return static_cast<std::uint8_t>(static_cast<int>(0.3 * red) + static_cast<int>(0.59 * green) +
                                     static_cast<int>(0.11 * blue));
}

std::optional<std::uint64_t> DHAAlgorithm::grayImage(const std::vector<std::uint32_t>& pixels, int imageWidth,
                                                     int imageHeight) {
    if (imageWidth < 1 || imageHeight < 1) return std::nullopt;
    const auto w = static_cast<std::size_t>(imageWidth);
    const std::size_t n = w * static_cast<std::size_t>(imageHeight);
    if (pixels.size() < n) return std::nullopt;
    std::vector<std::uint8_t> grey(n);
    for (std::size_t i = 0; i < n; ++i)
        grey[i] = grayValue(pixels[i]);
    std::uint64_t hash = 0;
    int k = 0;
    // Stopping at 64 also keeps the shift below from going negative.
    for (std::size_t i = 1; i < n && k < 64; ++i) {
        // A row's first pixel is skipped without using up a bit: at width 9, pixel 9 is passed
        // over and pixel 10 against 9 becomes comparison 8, bit 55.
        if (i % w == 0) continue;
        if (grey[i - 1] > grey[i]) hash |= std::uint64_t{1} << (63 - k);
        ++k;
    }
    return hash;
}

std::optional<std::uint64_t> DHAAlgorithm::grayImage(const std::string& path, int imageWidth,
                                                     int imageHeight) {
    const std::optional<std::vector<std::uint32_t>> pixels =
        ImageDecoder::workingPicture(path, imageWidth, imageHeight);
    if (!pixels) return std::nullopt;
    return grayImage(*pixels, imageWidth, imageHeight);
}
