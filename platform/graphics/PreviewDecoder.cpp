/*
 * Tells from a file's first bytes whether it is a picture, then decodes it within a size bound.
 * decode goes through kindOfFile first, so Qt's reader is opened only for the formats isPicture
 * accepts.
 */
#include "platform/graphics/PreviewDecoder.hpp"

#include "platform/foundation/FileReadStream.hpp"

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>

namespace {

bool startsWith(std::string_view bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && bytes.substr(0, magic.size()) == magic;
}

} // namespace

bool PreviewDecoder::isPicture(std::string_view b) {
    using namespace std::string_view_literals;
    // The sv literals keep the zero bytes in the TIFF marks, which a plain C string would end at.
    // RIFF also holds sound and video, hence the look at bytes 8 to 11.
    return startsWith(b, "\x89PNG\r\n\x1a\n"sv) || startsWith(b, "\xff\xd8\xff"sv) ||
           startsWith(b, "GIF87a"sv) || startsWith(b, "GIF89a"sv) || startsWith(b, "BM"sv) ||
           startsWith(b, "II*\0"sv) || startsWith(b, "MM\0*"sv) ||
           (startsWith(b, "RIFF"sv) && b.size() >= 12 && b.substr(8, 4) == "WEBP"sv);
}

PreviewDecoder::Kind PreviewDecoder::kindOfFile(const std::string& path) {
    std::optional<FileReadStream> stream = FileReadStream::open(path);
    if (!stream) return Kind::missing;
    std::array<unsigned char, 16> head{};
    const long n = stream->read(head.data(), head.size());
    if (n < 0) return Kind::missing;
    // Only the n bytes read are compared, so an empty file is other, not missing.
    return isPicture(
               std::string_view(reinterpret_cast<const char*>(head.data()), static_cast<std::size_t>(n)))
               ? Kind::picture
               : Kind::other;
}

std::optional<Image> PreviewDecoder::decode(const std::string& path, int maxSide, std::int64_t maxPixels) {
    if (kindOfFile(path) != Kind::picture) return std::nullopt;
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty()) return std::nullopt;
    if (static_cast<std::int64_t>(full.width()) * full.height() > maxPixels) return std::nullopt;
    // Scaling keeps the proportions: 6000 x 3000 with maxSide 1000 becomes 1000 x 500. The square
    // bound still holds if the auto transform swaps the sides.
    if (std::max(full.width(), full.height()) > maxSide)
        reader.setScaledSize(full.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return Image::fromQImage(image);
}
