#pragma once
// Generated photos for the similar-image tests and benchmark: soft blobs of colour on a tilted
// wave, one scene per seed, the same scene at any size. Its colours stay clear of black and white
// so that a brightened copy clips nothing. Written as JPEG (libjpeg-turbo) or PNG (zlib).

#include <cstdint>
#include <string>
#include <vector>

struct GeneratedPhoto {
    int width = 0;
    int height = 0;
    // width x height pixels of 3 bytes (red, green, blue), row by row from the top.
    std::vector<unsigned char> rgb;

    // The scene of the seed at that size, every channel raised by lift. crop leaves that many
    // pixels of the scene out on every side (the picture keeps width x height).
    static GeneratedPhoto render(unsigned seed, int width, int height, int lift = 0, int crop = 0);

    // The encoded file's bytes.
    std::string jpeg(int quality) const;
    std::string png() const;
    // A PNG with an alpha channel, from words with red in bits 31-24 and alpha in bits 7-0;
    // interlaced, its pixels stored in the seven passes of Adam7.
    static std::string rgbaPng(int width, int height, const std::vector<std::uint32_t>& words,
                               bool interlaced = false);
    // A PNG written straight to the path as it is made, so that a picture of any size costs
    // no memory: nine upright bands of grey, bandLevel(0) at the left to bandLevel(8) at the
    // right, each a ninth of the width. False when it cannot be written.
    static bool writeBandsPng(const std::string& path, int width, int height);
    static constexpr int bandLevel(int band) { return 240 - 25 * band; }

    // Writes the bytes to the path; false when it cannot.
    static bool write(const std::string& path, const std::string& bytes);
};
