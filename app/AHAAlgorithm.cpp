/*
 * Reduces a picture to a square grid of mean colours. The decoded pixels are first copied into an
 * upright buffer according to the orientation, then each cell of the grid is averaged over red,
 * green and blue. The result maps row * n + column to the three means. A picture that cannot be
 * decoded or is too large for the buffer yields one random colour in 16 blocks instead, so the
 * caller gets a filled map either way. A separate helper compares two numbers as a ratio.
 */
#include "app/AHAAlgorithm.hpp"

#include "platform/graphics/ImageDecoder.hpp"

#include <cstdio>
#include <random>

namespace {

// Where the pixel at (x, y) of the upright picture lies in the stored one, width x height.
std::pair<int, int> storedPixel(int orientation, int x, int y, int width, int height) {
    // The cases follow the EXIF orientation numbers. From 5 on the axes are swapped, so x runs
    // over the stored height and y over the stored width. With 6 and a stored 4 x 3 picture,
    // upright (0, 0) comes from stored (0, 2), the bottom left corner.
    switch (orientation) {
    case 2:
        return {width - 1 - x, y};
    case 3:
        return {width - 1 - x, height - 1 - y};
    case 4:
        return {x, height - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {y, height - 1 - x};
    case 7:
        return {width - 1 - y, height - 1 - x};
    case 8:
        return {width - 1 - y, x};
    default:
        return {x, y};
    }
}

// Gives keys 0 to 15 whatever block count was asked for, all with the same colour. The generator
// is seeded once per thread, so no lock is needed and later calls go on drawing from it.
std::map<int, std::array<int, 3>> randomBlocks() {
    thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> level(0, 254);
    const std::array<int, 3> means = {level(random), level(random), level(random)};
    std::map<int, std::array<int, 3>> blocks;
    for (int key = 0; key < 16; ++key)
        blocks[key] = means;
    return blocks;
}

} // namespace

std::map<int, std::array<int, 3>> AHAAlgorithm::block_Osx_Getblocks(const std::string& path,
                                                                    std::int64_t blockCount,
                                                                    std::int64_t orientation) {
    // Only the low 16 bits count, read as signed: 65540 becomes 4, while 0 and negative results
    // become 1. This bound also keeps i * n + j within an int.
    const int n = std::max<int>(1, static_cast<std::int16_t>(blockCount));
    int turn = static_cast<std::int16_t>(orientation);
    // Anything out of range is taken as 0, which storedPixel treats like 1: the picture is used as
    // stored.
    if (turn < 0 || turn > 8) turn = 0;
    const std::optional<ImageDecoder::Picture> picture = ImageDecoder::fullPicture(path);
    if (!picture) return randomBlocks();
    // Orientations 5 to 8 lay the picture on its side, so the upright buffer swaps width and
    // height.
    const bool across = turn >= 5;
    const int width = across ? picture->height : picture->width;
    const int height = across ? picture->width : picture->height;
    std::optional<BitmapContext> context = MyCreateBitmapContext(width, height);
    if (!context) return randomBlocks();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto [sx, sy] = storedPixel(turn, x, y, picture->width, picture->height);
            const std::size_t from =
                4 * (static_cast<std::size_t>(sy) * static_cast<std::size_t>(picture->width) +
                     static_cast<std::size_t>(sx));
            const std::size_t to = 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x));
            // The fourth byte of each pixel stays 0, as getBlock reads only the first three.
            for (std::size_t k = 0; k < 3; ++k)
                context->data[to + k] = picture->rgba[from + k];
        }
    // Rounded down, but at least one pixel. A width of 10 with n = 4 gives blocks 2 wide, and the
    // last two columns fall in no block.
    const int blockW = width / n > 1 ? width / n : 1;
    const int blockH = height / n > 1 ? height / n : 1;
    std::map<int, std::array<int, 3>> blocks;
    for (int i = 0; i < n; ++i) {
        // Keeps the block inside when the picture has fewer pixels than the grid has cells: with
        // height 2 and n = 4 the tops are 0, 1, 1, 1, so the last row repeats.
        const int top = min(i * blockH, height - blockH);
        for (int j = 0; j < n; ++j) {
            const int left = min(j * blockW, width - blockW);
            blocks[i * n + j] = getBlock(context->data, width, height, left, top, blockW, blockH);
        }
    }
    return blocks;
}

std::array<int, 3> AHAAlgorithm::getBlock(const std::vector<unsigned char>& pixels, int imageWidth,
                                          int imageHeight, int boxX, int boxY, int boxW, int boxH) {
    std::array<std::int64_t, 3> sums{};
    for (int row = boxY; row < boxY + boxH && row < imageHeight; ++row)
        for (int column = boxX; column < boxX + boxW && column < imageWidth; ++column) {
            const std::size_t at = 4 * (static_cast<std::size_t>(row) * static_cast<std::size_t>(imageWidth) +
                                        static_cast<std::size_t>(column));
            for (std::size_t k = 0; k < 3; ++k)
                sums[k] += pixels[at + k];
        }
    // Divides by the whole box, so the box must lie inside the image for a true mean; the clamping
    // in block_Osx_Getblocks sees to that. Means round down: 10 and 13 give 11.
    const std::int64_t area = static_cast<std::int64_t>(boxW) * boxH;
    std::array<int, 3> means{};
    for (std::size_t k = 0; k < 3; ++k)
        means[k] = area > 0 ? static_cast<int>(sums[k] / area) : 0;
    return means;
}

std::optional<AHAAlgorithm::BitmapContext> AHAAlgorithm::MyCreateBitmapContext(int width, int heigth) {
    // The signs are tested first because a negative size would turn into a huge unsigned one.
    // Multiplying in 64 bits keeps the product from wrapping before it is compared.
    if (width > 0 && heigth > 0 &&
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(heigth) >
            ImageDecoder::maximumPixels) {
        std::fputs("Memory not allocated!\n", stderr);
        return std::nullopt;
    }
    if (width <= 0 || heigth <= 0) {
        std::fputs("Context not created!\n", stderr);
        return std::nullopt;
    }
    BitmapContext context;
    context.width = width;
    context.heigth = heigth;
    context.data.assign(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(heigth), 0);
    return context;
}

int AHAAlgorithm::min(int one, int two) {
    return one < two ? one : two;
}

// The smaller over the larger, so for positive values the order does not matter and the result is
// at most 1: 50 and 200 give 0.25 either way.
double AHAAlgorithm::getPrecent(double p1, double p2) {
    return p1 < p2 ? p1 / p2 : p2 / p1;
}
