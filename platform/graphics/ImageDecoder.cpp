#include "platform/graphics/ImageDecoder.hpp"

#include "platform/foundation/FileManager.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
// jpeglib.h must come first: jerror.h uses its types.
#include <jerror.h>

namespace {

// The area sums of the working picture, fed one source row at a time. Each working pixel covers
// an equal, generally fractional, stretch of source pixels each way; a source pixel adds to every
// working pixel it overlaps, weighted by the overlap. So the same scene averages alike at any
// size, and a picture smaller than the working one still fills every working pixel.
class AreaAverage {
public:
    AreaAverage(int width, int height) : width_(width), height_(height) {}

    void start(int sourceWidth, int sourceHeight) {
        columns_ = overlaps(sourceWidth, width_);
        rows_ = overlaps(sourceHeight, height_);
        sums_.assign(static_cast<std::size_t>(width_ * height_) * 4, 0.0);
        weights_.assign(static_cast<std::size_t>(width_ * height_), 0.0);
    }

    // rgba: the source row's pixels of 4 bytes, red first, colour premultiplied.
    void addRow(int y, const unsigned char* rgba) {
        for (const auto& [cy, wy] : rows_[static_cast<std::size_t>(y)])
            for (std::size_t x = 0; x < columns_.size(); ++x) {
                const unsigned char* p = rgba + 4 * x;
                for (const auto& [cx, wx] : columns_[x]) {
                    const auto cell = static_cast<std::size_t>(cy * width_ + cx);
                    const double w = wx * wy;
                    for (std::size_t k = 0; k < 4; ++k)
                        sums_[cell * 4 + k] += w * p[k];
                    weights_[cell] += w;
                }
            }
    }

    std::vector<std::uint32_t> words() const {
        std::vector<std::uint32_t> out(weights_.size());
        for (std::size_t cell = 0; cell < weights_.size(); ++cell) {
            std::uint32_t word = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const double mean = weights_[cell] > 0 ? sums_[cell * 4 + k] / weights_[cell] : 0.0;
                const auto level = static_cast<std::uint32_t>(std::clamp(std::lround(mean), 0L, 255L));
                word |= level << (24 - 8 * k);
            }
            out[cell] = word;
        }
        return out;
    }

private:
    using Overlap = std::pair<int, double>; // working pixel, share of the source pixel in it

    // For each of length source pixels, the working pixels of n that it overlaps.
    static std::vector<std::vector<Overlap>> overlaps(int length, int n) {
        std::vector<std::vector<Overlap>> out(static_cast<std::size_t>(length));
        const double span = static_cast<double>(length) / n;
        for (int i = 0; i < n; ++i) {
            const double from = i * span, to = (i + 1) * span;
            for (auto x = static_cast<int>(from); x < length && x < to; ++x) {
                const double share = std::min<double>(x + 1, to) - std::max<double>(x, from);
                if (share > 0) out[static_cast<std::size_t>(x)].emplace_back(i, share);
            }
        }
        return out;
    }

    int width_, height_;
    std::vector<std::vector<Overlap>> columns_, rows_;
    std::vector<double> sums_;
    std::vector<double> weights_;
};

bool isJpeg(std::string_view data) {
    return data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
           static_cast<unsigned char>(data[1]) == 0xD8 && static_cast<unsigned char>(data[2]) == 0xFF;
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool brokenOff = false;
};

// libjpeg's own handler ends the process; this one returns to the decode, which then fails.
[[noreturn]] void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings are not printed; data that end before the picture does make the file broken.
void jpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegErrors*>(info->err)->brokenOff = true;
}

// CMYK as Adobe's tools write it (inverted) or plainly, turned into opaque RGBA in place.
void cmykToRgba(unsigned char* row, int width, bool inverted) {
    for (int x = 0; x < width; ++x) {
        unsigned char* p = row + 4 * x;
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        p[0] = static_cast<unsigned char>(c * k / 255);
        p[1] = static_cast<unsigned char>(m * k / 255);
        p[2] = static_cast<unsigned char>(y * k / 255);
        p[3] = 255;
    }
}

// Nothing in this frame that has a destructor is made after setjmp, so the jump back skips none.
bool decodeJpeg(std::string_view data, int width, int height, AreaAverage& area) {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    std::vector<unsigned char> row;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(ImageDecoder::jpegScaleDenominator(
        static_cast<int>(info.image_width), static_cast<int>(info.image_height), width, height));
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    const auto outWidth = static_cast<int>(info.output_width);
    area.start(outWidth, static_cast<int>(info.output_height));
    row.resize(static_cast<std::size_t>(outWidth) * 4);
    while (info.output_scanline < info.output_height && !errors.brokenOff) {
        const auto y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[] = {row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        if (cmyk) cmykToRgba(row.data(), outWidth, info.saw_Adobe_marker);
        area.addRow(y, row.data());
    }
    const bool whole = info.output_scanline == info.output_height && !errors.brokenOff;
    if (whole) jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return whole && !errors.brokenOff;
}

bool decodeWithQt(std::string_view data, AreaAverage& area) {
    QByteArray bytes = QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) return false;
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return false;
    area.start(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        area.addRow(y, image.constScanLine(y));
    return true;
}

} // namespace

int ImageDecoder::jpegScaleDenominator(int imageWidth, int imageHeight, int width, int height) {
    for (int d : {8, 4, 2}) {
        const int w = (imageWidth + d - 1) / d;
        const int h = (imageHeight + d - 1) / d;
        if (w >= minimumSamples * width && h >= minimumSamples * height) return d;
    }
    return 1;
}

std::optional<std::vector<std::uint32_t>> ImageDecoder::workingPicture(std::string_view data, int width,
                                                                       int height) {
    if (width < 1 || height < 1 || data.empty()) return std::nullopt;
    AreaAverage area(width, height);
    const bool decoded = isJpeg(data) ? decodeJpeg(data, width, height, area) : decodeWithQt(data, area);
    if (!decoded) return std::nullopt;
    return area.words();
}

std::optional<std::vector<std::uint32_t>> ImageDecoder::workingPicture(const std::string& path, int width,
                                                                       int height) {
    const std::optional<std::string> data = FileManager::defaultManager().contentsAtPath(path);
    if (!data) return std::nullopt;
    return workingPicture(std::string_view(*data), width, height);
}
