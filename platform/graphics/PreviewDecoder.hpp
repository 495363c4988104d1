#pragma once
// A preview of a picture file that never holds the whole file: the kind is told from the first
// bytes, and the picture is decoded scaled down to a bound as it is read. Any thread.

#include "platform/appkit/Image.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class PreviewDecoder {
public:
    enum class Kind { picture, other, missing };

    // Whether bytes begin as a picture format the host decodes (PNG, JPEG, GIF, BMP, TIFF, WebP).
    static bool isPicture(std::string_view firstBytes);
    // What the file at path is: a picture, another file, or nothing that can be read.
    static Kind kindOfFile(const std::string& path);
    // The picture at path, no side longer than maxSide; nothing for a file that is no picture,
    // cannot be read or decoded, or holds more than maxPixels before scaling.
    static std::optional<Image> decode(const std::string& path, int maxSide,
                                       std::int64_t maxPixels = 100'000'000);
};
