#include "platform/graphics/ImageDecoder.hpp"

#include "platform/foundation/FileReadStream.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include <jpeglib.h>
// jpeglib.h must come first: jerror.h uses its types.
#include <jerror.h>
#include <png.h>

namespace {

// Where a decode puts the picture: its size first, then its pixels a row (or an interlaced
// pass's share of a row) at a time. rgba: count pixels of 4 bytes, red first, colour
// premultiplied, lying in source row y at the columns first, first + step, ...
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void start(int sourceWidth, int sourceHeight) = 0;
    virtual void addRow(int y, const unsigned char* rgba, int count, int first = 0, int step = 1) = 0;
};

// The area sums of the working picture, fed one source row at a time. Each working pixel covers
// an equal, generally fractional, stretch of source pixels each way; a source pixel adds to every
// working pixel it overlaps, weighted by the overlap. So the same scene averages alike at any
// size, and a picture smaller than the working one still fills every working pixel.
//
// Overlaps are counted in units of 1/n of a source pixel (n the working pixels that way), where
// every edge falls on a whole unit: the sums are exact integers, whatever order they come in. A
// row is first summed across into one row of working pixels, which then adds to the rows of
// working pixels it overlaps, so the cost per source pixel is that of its column overlaps alone.
class AreaAverage final : public RowSink {
public:
    AreaAverage(int width, int height) : width_(width), height_(height) {}

    void start(int sourceWidth, int sourceHeight) override {
        sourceWidth_ = sourceWidth;
        columns_ = Overlaps(sourceWidth, width_);
        rows_ = Overlaps(sourceHeight, height_);
        runs_ = runs(sourceWidth, width_);
        const auto cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        sums_.assign(cells * 4, 0);
        weights_.assign(cells, 0);
        across_.assign(static_cast<std::size_t>(width_) * 4, 0);
        acrossWeights_.assign(static_cast<std::size_t>(width_), 0);
    }

    void addRow(int y, const unsigned char* rgba, int count, int first = 0, int step = 1) override {
        if (first == 0 && step == 1 && count == sourceWidth_)
            sumWholeRow(rgba);
        else
            sumPixels(rgba, count, first, step);
        const std::uint64_t* across = across_.data();
        const std::uint64_t* acrossWeights = acrossWeights_.data();
        const auto [from, to] = rows_.of(y);
        for (const Overlap* o = from; o != to; ++o) {
            const std::uint64_t w = o->share;
            const auto row = static_cast<std::size_t>(o->pixel) * static_cast<std::size_t>(width_);
            std::uint64_t* sums = sums_.data() + 4 * row;
            std::uint64_t* weights = weights_.data() + row;
            for (std::size_t k = 0; k < across_.size(); ++k)
                sums[k] += w * across[k];
            for (std::size_t cx = 0; cx < acrossWeights_.size(); ++cx)
                weights[cx] += w * acrossWeights[cx];
        }
    }

    std::vector<std::uint32_t> words() const {
        std::vector<std::uint32_t> out(weights_.size());
        for (std::size_t cell = 0; cell < weights_.size(); ++cell) {
            const std::uint64_t weight = weights_[cell];
            std::uint32_t word = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                // The mean rounded half up, as lround rounds a level.
                const std::uint64_t level =
                    weight > 0 ? (2 * sums_[cell * 4 + k] + weight) / (2 * weight) : 0;
                word |= static_cast<std::uint32_t>(std::min<std::uint64_t>(level, 255)) << (24 - 8 * k);
            }
            out[cell] = word;
        }
        return out;
    }

private:
    struct Overlap {
        int pixel;           // the working pixel
        std::uint32_t share; // of the source pixel in it, in units of 1/n of a source pixel
    };

    // For each of length source pixels, the working pixels of n that it overlaps, in one run.
    class Overlaps {
    public:
        Overlaps() = default;
        Overlaps(int length, int n) : at_(static_cast<std::size_t>(length) + 1, 0) {
            // Source pixel x spans [x n, (x + 1) n) units, working pixel i spans [i length, (i + 1) length).
            const auto len = static_cast<std::uint64_t>(length), cells = static_cast<std::uint64_t>(n);
            list_.reserve(static_cast<std::size_t>(length) + static_cast<std::size_t>(n));
            for (std::uint64_t x = 0; x < len; ++x) {
                const std::uint64_t from = x * cells, to = from + cells;
                for (std::uint64_t i = from / len; i < cells && i * len < to; ++i) {
                    const std::uint64_t share = std::min(to, (i + 1) * len) - std::max(from, i * len);
                    if (share > 0) list_.push_back({static_cast<int>(i), static_cast<std::uint32_t>(share)});
                }
                at_[x + 1] = list_.size();
            }
        }
        std::pair<const Overlap*, const Overlap*> of(int x) const {
            const auto i = static_cast<std::size_t>(x);
            return {list_.data() + at_[i], list_.data() + at_[i + 1]};
        }

    private:
        std::vector<std::size_t> at_;
        std::vector<Overlap> list_;
    };

    // The source pixels a working pixel's column takes in, first to last, and the shares of the
    // first and the last; those between lie inside it whole. Rows are summed across by these, the
    // sums held in registers while a working pixel's pixels come, rather than added to memory one
    // pixel at a time.
    struct Run {
        int first, last;
        std::uint32_t firstShare, lastShare;
    };

    static std::vector<Run> runs(int length, int n) {
        std::vector<Run> out(static_cast<std::size_t>(n));
        const auto len = static_cast<std::uint64_t>(length), cells = static_cast<std::uint64_t>(n);
        for (std::uint64_t i = 0; i < cells; ++i) {
            const std::uint64_t from = i * len, to = from + len; // in units, as in Overlaps
            const std::uint64_t first = from / cells, last = (to - 1) / cells;
            const auto share = [&](std::uint64_t x) {
                return std::min(to, (x + 1) * cells) - std::max(from, x * cells);
            };
            Run& r = out[static_cast<std::size_t>(i)];
            r.first = static_cast<int>(first);
            r.last = static_cast<int>(last);
            r.firstShare = static_cast<std::uint32_t>(share(first));
            r.lastShare = static_cast<std::uint32_t>(first == last ? 0 : share(last));
        }
        return out;
    }

    void sumWholeRow(const unsigned char* rgba) {
        std::uint64_t* across = across_.data();
        const auto n = static_cast<std::uint64_t>(width_);
        // A working pixel spans as many units as the source is wide, all of them taken in.
        const auto weight = static_cast<std::uint64_t>(sourceWidth_);
        for (std::size_t c = 0; c < runs_.size(); ++c) {
            const Run& r = runs_[c];
            const unsigned char* p = rgba + 4 * static_cast<std::size_t>(r.first);
            std::uint64_t s0 = std::uint64_t{r.firstShare} * p[0], s1 = std::uint64_t{r.firstShare} * p[1];
            std::uint64_t s2 = std::uint64_t{r.firstShare} * p[2], s3 = std::uint64_t{r.firstShare} * p[3];
            if (r.last > r.first) {
                std::uint32_t m0 = 0, m1 = 0, m2 = 0, m3 = 0;
                for (const unsigned char* q = p + 4; q < rgba + 4 * static_cast<std::size_t>(r.last);
                     q += 4) {
                    m0 += q[0];
                    m1 += q[1];
                    m2 += q[2];
                    m3 += q[3];
                }
                const unsigned char* l = rgba + 4 * static_cast<std::size_t>(r.last);
                s0 += n * m0 + std::uint64_t{r.lastShare} * l[0];
                s1 += n * m1 + std::uint64_t{r.lastShare} * l[1];
                s2 += n * m2 + std::uint64_t{r.lastShare} * l[2];
                s3 += n * m3 + std::uint64_t{r.lastShare} * l[3];
            }
            across[4 * c] = s0;
            across[4 * c + 1] = s1;
            across[4 * c + 2] = s2;
            across[4 * c + 3] = s3;
            acrossWeights_[c] = weight;
        }
    }

    // Part of a row (an interlaced pass's share), pixel by pixel.
    void sumPixels(const unsigned char* rgba, int count, int first, int step) {
        std::fill(across_.begin(), across_.end(), 0);
        std::fill(acrossWeights_.begin(), acrossWeights_.end(), 0);
        std::uint64_t* across = across_.data();
        std::uint64_t* acrossWeights = acrossWeights_.data();
        for (int i = 0; i < count; ++i) {
            const unsigned char* p = rgba + 4 * static_cast<std::size_t>(i);
            const auto [from, to] = columns_.of(first + i * step);
            for (const Overlap* o = from; o != to; ++o) {
                std::uint64_t* cell = across + 4 * static_cast<std::size_t>(o->pixel);
                const std::uint64_t w = o->share;
                cell[0] += w * p[0];
                cell[1] += w * p[1];
                cell[2] += w * p[2];
                cell[3] += w * p[3];
                acrossWeights[o->pixel] += w;
            }
        }
    }

    int width_, height_;
    int sourceWidth_ = 0;
    std::vector<Run> runs_;
    Overlaps columns_, rows_;
    std::vector<std::uint64_t> sums_;
    std::vector<std::uint64_t> weights_;
    std::vector<std::uint64_t> across_;
    std::vector<std::uint64_t> acrossWeights_;
};

// The picture whole, at its own size.
class WholePicture final : public RowSink {
public:
    void start(int sourceWidth, int sourceHeight) override {
        picture.width = sourceWidth;
        picture.height = sourceHeight;
        picture.rgba.assign(
            static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(sourceHeight) * 4, 0);
    }
    void addRow(int y, const unsigned char* rgba, int count, int first = 0, int step = 1) override {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
        for (int i = 0; i < count; ++i)
            std::memcpy(&picture.rgba[4 * (row + static_cast<std::size_t>(first + i * step))],
                        rgba + 4 * static_cast<std::size_t>(i), 4);
    }

    ImageDecoder::Picture picture;
};

// Bytes read front to back, from memory or from a file, in the decoder's own buffer: nothing
// holds more of a file than one block.
class Input {
public:
    explicit Input(std::string_view data) : data_(data) {}
    explicit Input(FileReadStream stream) : stream_(std::move(stream)) {}

    // Up to capacity bytes; 0 at the end, -1 on a read error.
    long read(unsigned char* buffer, std::size_t capacity) {
        if (stream_) return stream_->read(buffer, capacity);
        const std::size_t n = std::min(capacity, data_.size());
        std::memcpy(buffer, data_.data(), n);
        data_.remove_prefix(n);
        return static_cast<long>(n);
    }

private:
    std::string_view data_;
    std::optional<FileReadStream> stream_;
};

enum class Format { jpeg, png, qt, none };

// The first bytes decide: JPEG and PNG go through their own libraries, the other picture formats
// Qt reads through Qt; anything else is no picture and is not handed to any reader.
Format formatOf(std::string_view b, const char*& qtFormat) {
    using namespace std::string_view_literals;
    const auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
    if (starts("\xFF\xD8\xFF"sv)) return Format::jpeg;
    if (starts("\x89PNG\r\n\x1a\n"sv)) return Format::png;
    if (starts("GIF87a"sv) || starts("GIF89a"sv))
        qtFormat = "gif";
    else if (starts("BM"sv))
        qtFormat = "bmp";
    else if (starts("II*\0"sv) || starts("MM\0*"sv))
        qtFormat = "tiff";
    else if (starts("RIFF"sv) && b.size() >= 12 && b.substr(8, 4) == "WEBP"sv)
        qtFormat = "webp";
    else
        return Format::none;
    return Format::qt;
}

bool tooLarge(std::uint64_t width, std::uint64_t height) {
    return width == 0 || height == 0 || width > ImageDecoder::maximumSide ||
           height > ImageDecoder::maximumSide || width * height > ImageDecoder::maximumPixels;
}

// A source manager that feeds libjpeg from an Input, one block at a time, starting with the bytes
// already read to tell the format.
struct JpegSource {
    jpeg_source_mgr manager{};
    Input* input = nullptr;
    // Filled before it is read: clearing a block for every photo costs more than small photos' decode.
    std::array<unsigned char, 64 * 1024> buffer;
    std::string_view head;
};

constexpr JOCTET fakeEnd[] = {0xFF, JPEG_EOI};

void jpegInit(j_decompress_ptr) {}

boolean jpegFill(j_decompress_ptr info) {
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    long n = -1;
    if (!source->head.empty()) {
        n = static_cast<long>(source->head.size());
        std::memcpy(source->buffer.data(), source->head.data(), source->head.size());
        source->head = {};
    } else {
        n = source->input->read(source->buffer.data(), source->buffer.size());
    }
    if (n <= 0) {
        // As libjpeg's own sources do: warn, then end the picture, so a file cut short fails.
        WARNMS(info, JWRN_JPEG_EOF);
        source->manager.next_input_byte = fakeEnd;
        source->manager.bytes_in_buffer = sizeof fakeEnd;
        return TRUE;
    }
    source->manager.next_input_byte = source->buffer.data();
    source->manager.bytes_in_buffer = static_cast<std::size_t>(n);
    return TRUE;
}

void jpegSkip(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    while (count > 0) {
        if (source->manager.bytes_in_buffer == 0) jpegFill(info);
        const auto n =
            std::min<std::size_t>(static_cast<std::size_t>(count), source->manager.bytes_in_buffer);
        source->manager.next_input_byte += n;
        source->manager.bytes_in_buffer -= n;
        count -= static_cast<long>(n);
    }
}

void jpegTerm(j_decompress_ptr) {}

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
// working: the size of the picture wanted, which lets libjpeg decode at a reduced scale; none for
// the full size.
bool decodeJpeg(Input& input, std::string_view head, std::optional<std::pair<int, int>> working,
                RowSink& area) {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    JpegSource source;
    std::vector<unsigned char> row;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // A progressive picture keeps its coefficients whole; past the bound the decode fails
    // rather than taking what a picture of that size would need.
    info.mem->max_memory_to_use = ImageDecoder::maximumDecoderMemory;
    source.input = &input;
    source.head = head;
    source.manager.init_source = jpegInit;
    source.manager.fill_input_buffer = jpegFill;
    source.manager.skip_input_data = jpegSkip;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = jpegTerm;
    info.src = &source.manager;
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || tooLarge(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(
        working ? ImageDecoder::jpegScaleDenominator(static_cast<int>(info.image_width),
                                                     static_cast<int>(info.image_height), working->first,
                                                     working->second)
                : 1);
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
        area.addRow(y, row.data(), outWidth);
    }
    // Whatever follows the last row is not read.
    const bool whole = info.output_scanline == info.output_height && !errors.brokenOff;
    jpeg_destroy_decompress(&info);
    return whole;
}

struct PngReading {
    Input* input = nullptr;
    std::string_view head;
    std::jmp_buf jump;
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
    while (length > 0) {
        long n = 0;
        if (!reading->head.empty()) {
            n = static_cast<long>(std::min(length, reading->head.size()));
            std::memcpy(out, reading->head.data(), static_cast<std::size_t>(n));
            reading->head.remove_prefix(static_cast<std::size_t>(n));
        } else {
            n = reading->input->read(out, length);
        }
        if (n <= 0) png_error(png, "cut short");
        out += n;
        length -= static_cast<png_size_t>(n);
    }
}

[[noreturn]] void pngFailed(png_structp png, png_const_charp) {
    std::longjmp(static_cast<PngReading*>(png_get_error_ptr(png))->jump, 1);
}

void pngWarned(png_structp, png_const_charp) {}

// Colour premultiplied by alpha, rounded as Qt's conversion rounds.
void premultiply(unsigned char* rgba, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char* p = rgba + 4 * i;
        const unsigned a = p[3];
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<unsigned char>((p[k] * a + 127) / 255);
    }
}

// Row by row into the area sums, the whole picture at full resolution and never more than one
// row of it in memory; an interlaced picture's passes add each pixel where it lies.
bool decodePng(Input& input, std::string_view head, RowSink& area) {
    PngReading reading;
    reading.input = &input;
    reading.head = head;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, pngFailed, pngWarned);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<unsigned char> row;
    if (!info || setjmp(reading.jump)) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &reading, pngRead);
    png_set_user_limits(png, ImageDecoder::maximumSide, ImageDecoder::maximumSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (tooLarge(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // A picture without alpha gets an opaque one, which premultiplying leaves as it is.
    const bool opaque = !(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS);
    if (opaque) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    row.resize(static_cast<std::size_t>(width) * 4);
    area.start(static_cast<int>(width), static_cast<int>(height));
    const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
        if (columns == 0 || rows == 0) continue;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, row.data(), nullptr);
            if (!opaque) premultiply(row.data(), columns);
            if (interlaced)
                area.addRow(static_cast<int>(PNG_ROW_FROM_PASS_ROW(r, pass)), row.data(),
                            static_cast<int>(columns), static_cast<int>(PNG_PASS_START_COL(pass)),
                            1 << PNG_PASS_COL_SHIFT(pass));
            else
                area.addRow(static_cast<int>(r), row.data(), static_cast<int>(columns));
        }
    }
    // What follows the picture's data (text, the end chunk) is not read.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The other formats, through Qt's reader of that format alone, under Qt's own allocation limit.
bool decodeWithQt(QIODevice& device, const char* format, RowSink& area) {
    QImageReader reader(&device, format);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() &&
        tooLarge(static_cast<std::uint64_t>(size.width()), static_cast<std::uint64_t>(size.height())))
        return false;
    QImage image = reader.read();
    if (image.isNull()) return false;
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return false;
    area.start(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        area.addRow(y, image.constScanLine(y), image.width());
    return true;
}

// The first bytes of the input, enough to tell every format apart.
std::string readHead(Input& input) {
    std::array<unsigned char, 16> head{};
    std::size_t have = 0;
    while (have < head.size()) {
        const long n = input.read(head.data() + have, head.size() - have);
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    return std::string(reinterpret_cast<const char*>(head.data()), have);
}

// Decodes what the input holds into the sink, at the working size when there is one. A format
// Qt reads is read again from the start, from the device that makeDevice opens.
bool decodeInput(Input& input, std::optional<std::pair<int, int>> working, RowSink& sink,
                 const std::function<std::unique_ptr<QIODevice>()>& makeDevice) {
    const std::string head = readHead(input);
    const char* qtFormat = nullptr;
    switch (formatOf(head, qtFormat)) {
    case Format::jpeg:
        return decodeJpeg(input, head, working, sink);
    case Format::png:
        return decodePng(input, head, sink);
    case Format::qt: {
        const std::unique_ptr<QIODevice> device = makeDevice();
        return device->open(QIODevice::ReadOnly) && decodeWithQt(*device, qtFormat, sink);
    }
    case Format::none:
        break;
    }
    return false;
}

std::function<std::unique_ptr<QIODevice>()> fileDevice(const std::string& path) {
    return [path]() -> std::unique_ptr<QIODevice> {
        return std::make_unique<QFile>(QString::fromStdString(path));
    };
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
    if (width < 1 || height < 1) return std::nullopt;
    Input input(data);
    AreaAverage area(width, height);
    const bool decoded =
        decodeInput(input, std::pair{width, height}, area, [data]() -> std::unique_ptr<QIODevice> {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(data.data(), static_cast<qsizetype>(data.size()));
            return buffer;
        });
    if (!decoded) return std::nullopt;
    return area.words();
}

std::optional<std::vector<std::uint32_t>> ImageDecoder::workingPicture(const std::string& path, int width,
                                                                       int height) {
    if (width < 1 || height < 1) return std::nullopt;
    std::optional<FileReadStream> stream = FileReadStream::open(path);
    if (!stream) return std::nullopt;
    Input input(std::move(*stream));
    AreaAverage area(width, height);
    if (!decodeInput(input, std::pair{width, height}, area, fileDevice(path))) return std::nullopt;
    return area.words();
}

std::optional<ImageDecoder::Picture> ImageDecoder::fullPicture(const std::string& path) {
    std::optional<FileReadStream> stream = FileReadStream::open(path);
    if (!stream) return std::nullopt;
    Input input(std::move(*stream));
    WholePicture whole;
    if (!decodeInput(input, std::nullopt, whole, fileDevice(path))) return std::nullopt;
    return std::move(whole.picture);
}
