/*
 * Makes test pictures from numbers alone and packs them as JPEG or PNG. render paints a scene from
 * a seed into rgb, which jpeg and png then encode. The PNG paths share chunk and pngHeader: pngOf
 * builds a whole file in memory from pixels, while writeBandsPng streams its rows to disk, so a
 * very large picture needs little memory.
 */
#include "tests/support/GeneratedPhoto.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include <jpeglib.h>
#include <zlib.h>

// The seed alone decides the scene, while size, lift and crop change how it is shown. Calls with
// the same seed thus give variants of one picture.
GeneratedPhoto GeneratedPhoto::render(unsigned seed, int width, int height, int lift, int crop) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    struct Blob {
        double x, y, radius, r, g, b;
    };
    std::vector<Blob> blobs;
    // A braced list is evaluated from left to right, so the random draws land in the same fields
    // each time. Adding or moving a draw changes the picture of every seed.
    for (int i = 0; i < 6; ++i)
        blobs.push_back(
            {u(rng), u(rng), 0.1 + 0.3 * u(rng), 20 + 200 * u(rng), 20 + 200 * u(rng), 20 + 200 * u(rng)});
    const double tilt = u(rng) * 6.28;
    GeneratedPhoto photo;
    photo.width = width;
    photo.height = height;
    photo.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    // The crop is taken from a scene the picture's size plus the margins, so a cropped copy shows
    // the middle of the same scene at the same scale.
    const double sceneWidth = width + 2.0 * crop, sceneHeight = height + 2.0 * crop;
    std::size_t i = 0;
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            // Position in the scene from 0 to 1, taken at the pixel's centre. With width 100 and
            // crop 10, pixel 0 lies at 10.5 / 120, just where pixel 10 of an uncropped picture 120
            // wide lies.
            const double x = (px + crop + 0.5) / sceneWidth, y = (py + crop + 0.5) / sceneHeight;
            const double base = 128 + 90 * std::sin(3 * (x * std::cos(tilt) + y * std::sin(tilt)));
            double r = base, g = base, b = base;
            for (const Blob& blob : blobs) {
                // The blob's weight is 1 at its centre and falls off smoothly with distance. Each
                // blob pulls the colour towards its own by that weight, so later blobs cover
                // earlier ones.
                const double k = std::exp(-((x - blob.x) * (x - blob.x) + (y - blob.y) * (y - blob.y)) /
                                          (blob.radius * blob.radius));
                r += k * (blob.r - r);
                g += k * (blob.g - g);
                b += k * (blob.b - b);
            }
            // The lift comes after rounding and before the clamp: 250 with a lift of 20 gives 270
            // and is stored as 255.
            for (double v : {r, g, b})
                photo.rgb[i++] = static_cast<unsigned char>(std::clamp(std::lround(v) + lift, 0L, 255L));
        }
    return photo;
}

std::string GeneratedPhoto::jpeg(int quality) const {
    jpeg_compress_struct info{};
    // The standard error manager ends the process on a fatal error, so jpeg has no failure to
    // return.
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines moves next_scanline on, which ends the loop and picks the row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb.data()) +
                       static_cast<std::size_t>(info.next_scanline) * static_cast<std::size_t>(width) * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    // jpeg_mem_dest allocated the buffer with malloc and leaves it to the caller to free, after
    // the copy above.
    std::free(out);
    return bytes;
}

namespace {

// PNG integers have the most significant byte first: 259 becomes 00 00 01 03.
void putWord(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts the data alone, whereas the checksum covers the type and the data.
void chunk(std::string& out, const char* type, const std::string& data) {
    putWord(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    putWord(out, static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

} // namespace

namespace {

std::string pngHeader(int width, int height, int channels, bool interlaced) {
    std::string header;
    putWord(header, static_cast<std::uint32_t>(width));
    putWord(header, static_cast<std::uint32_t>(height));
    // Bit depth 8, colour type 6 or 2, then the compression and filter methods, both 0. The
    // explicit length keeps the nul bytes.
    header += std::string(channels == 4 ? "\x08\x06\x00\x00" : "\x08\x02\x00\x00", 4);
    header.push_back(interlaced ? '\x01' : '\x00');
    std::string out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", header);
    return out;
}

// Adam7: each pass's first column and row, and its steps across and down.
constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// channels bytes a pixel: 3 for RGB (PNG colour type 2), 4 for RGBA (type 6).
std::string pngOf(int width, int height, int channels, const unsigned char* pixels, bool interlaced = false) {
    std::string raw;
    const auto stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    if (interlaced) {
        for (const auto& [x0, y0, dx, dy] : passes) {
            // A pass without pixels adds nothing, not even filter bytes: in a 4 by 4 picture the
            // second pass would start at column 4 and is left out.
            if (x0 >= width || y0 >= height) continue;
            for (int y = y0; y < height; y += dy) {
                // Each row of a pass is a scanline of its own and starts with its own filter byte,
                // here 0 for none.
                raw.push_back('\0');
                for (int x = x0; x < width; x += dx)
                    raw.append(reinterpret_cast<const char*>(pixels) + static_cast<std::size_t>(y) * stride +
                                   static_cast<std::size_t>(x * channels),
                               static_cast<std::size_t>(channels));
            }
        }
    } else {
        for (int y = 0; y < height; ++y) {
            raw.push_back('\0'); // no filter
            raw.append(reinterpret_cast<const char*>(pixels) + static_cast<std::size_t>(y) * stride, stride);
        }
    }
    // The upper bound for the packed size; compress2 replaces it with the real one, and the string
    // is cut to that.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 6);
    packed.resize(packedSize);
    std::string out = pngHeader(width, height, channels, interlaced);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", "");
    return out;
}

} // namespace

std::string GeneratedPhoto::png() const {
    return pngOf(width, height, 3, rgb.data());
}

std::string GeneratedPhoto::rgbaPng(int width, int height, const std::vector<std::uint32_t>& words,
                                    bool interlaced) {
    std::vector<unsigned char> bytes;
    // Each word is one pixel with red in the top byte and alpha in the lowest: 0x11223344 gives 11
    // 22 33 44.
    for (std::uint32_t word : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>((word >> shift) & 0xFF));
    return pngOf(width, height, 4, bytes.data(), interlaced);
}

bool GeneratedPhoto::writeBandsPng(const std::string& path, int width, int height) {
    std::ofstream out(path, std::ios::binary);
    const std::string header = pngHeader(width, height, 3, false);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::string row(1 + static_cast<std::size_t>(width) * 3, '\0');
    for (int x = 0; x < width; ++x) {
        // Nine bands of equal width: at width 900, columns 0 to 99 are band 0 and column 899 is
        // band 8.
        const auto level = static_cast<char>(bandLevel(std::min(8, x * 9 / width)));
        // The offset of 1 skips the filter byte at the start of the row, which stays 0.
        row.replace(1 + static_cast<std::size_t>(x) * 3, 3, 3, level);
    }
    // Every row is the same; each IDAT chunk carries what the stream gives out so far.
    z_stream z{};
    deflateInit(&z, 1);
    std::string packed(1 << 16, '\0');
    // Writes the filled part of the buffer as one IDAT chunk and hands the whole buffer back to
    // deflate. With nothing filled it writes no chunk.
    const auto flush = [&] {
        const std::size_t n = packed.size() - z.avail_out;
        if (n > 0) {
            std::string chunkBytes;
            chunk(chunkBytes, "IDAT", packed.substr(0, n));
            out.write(chunkBytes.data(), static_cast<std::streamsize>(chunkBytes.size()));
        }
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = static_cast<uInt>(packed.size());
    };
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    for (int y = 0; y < height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = static_cast<uInt>(row.size());
        // deflate may stop with input left when the buffer is full, so it is called until the row
        // is used up.
        while (z.avail_in > 0) {
            deflate(&z, Z_NO_FLUSH);
            if (z.avail_out == 0) flush();
        }
    }
    // Z_FINISH has to be repeated with fresh room until the stream reports its end; the flush
    // after the loop writes what the last call left.
    while (deflate(&z, Z_FINISH) != Z_STREAM_END)
        flush();
    flush();
    deflateEnd(&z);
    std::string end;
    chunk(end, "IEND", "");
    out.write(end.data(), static_cast<std::streamsize>(end.size()));
    // Flushing first lets a late write error, such as a full disk, show in the result.
    return static_cast<bool>(out.flush());
}

bool GeneratedPhoto::write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}
