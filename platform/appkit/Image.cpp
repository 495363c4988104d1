/*
 * Makes images from files, bundle names, Qt images and desktop icons, and paints them fitted and
 * centred in a target. Each image refers to an Impl holding a size and a picture, and that size
 * sets the proportions when drawing. A named handle tries the bundle first and then falls back to
 * a desktop icon, while a file handle goes to a cache of icons by kind. The caches are plain
 * statics without a lock, so lookups must not run on several threads at once.
 */
#include "platform/appkit/Image.hpp"

#include "platform/foundation/Bundle.hpp"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <unordered_map>

// The code here fills at most one of svg, bitmap and icon; with none filled the image is empty but
// still has a size.
struct Image::Impl {
    std::string name;
    Size size;
    std::shared_ptr<QSvgRenderer> svg;
    QImage bitmap;
    QIcon icon;
};

namespace {

// An entry without an image records a name that was looked up and not found.
std::unordered_map<std::string, std::optional<Image>>& namedCache() {
    static std::unordered_map<std::string, std::optional<Image>> cache;
    return cache;
}

// The first match wins: both types are tried in one directory before the next, with svg ahead of
// png.
std::optional<std::string> findNamed(const std::string& name) {
    const Bundle& bundle = Bundle::main();
    for (const char* dir : {"", "images"}) {
        for (const char* type : {"svg", "png"}) {
            if (auto path = bundle.pathForResource(name, type, dir)) return path;
        }
    }
    return std::nullopt;
}

QFileIconProvider& iconProvider() {
    static QFileIconProvider provider;
    return provider;
}

Image desktopIcon(QAbstractFileIconProvider::IconType type) {
    static std::unordered_map<int, Image> icons;
    auto it = icons.find(int(type));
    if (it == icons.end())
        it = icons.emplace(int(type), Image::fromQIcon(iconProvider().icon(type), Size{32, 32})).first;
    return it->second;
}

Image fileIcon(const ImageHandle& handle) {
    // Icons follow the kind of item: a folder, a package, or a file of some extension.
    static std::unordered_map<std::string, Image> icons;
    // The first item of a kind settles the icon for all later ones of that kind, whatever their
    // paths.
    auto it = icons.find(handle.iconKind());
    if (it != icons.end()) return it->second;
    const QFileInfo info(QString::fromStdString(handle.source()));
    const auto generic =
        handle.isFolderIcon() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File;
    // The kind "/" gets the desktop's folder icon. Otherwise an item on disk gets the icon the
    // provider has for it, and one that does not exist gets a generic folder or file.
    Image made = handle.iconKind() == "/" ? desktopIcon(QAbstractFileIconProvider::Folder)
                 : info.exists()          ? Image::fromQIcon(iconProvider().icon(info), Size{32, 32})
                                          : desktopIcon(generic);
    icons.emplace(handle.iconKind(), made);
    return made;
}

} // namespace

Image Image::fromHandle(const ImageHandle& handle) {
    switch (handle.kind()) {
    case ImageHandle::Kind::empty:
        return Image::empty();
    case ImageHandle::Kind::named: {
        if (auto image = named(handle.source())) return *image;
        if (handle.source() == "NSFolder") return desktopIcon(QAbstractFileIconProvider::Folder);
        return desktopIcon(QAbstractFileIconProvider::File);
    }
    case ImageHandle::Kind::fileIcon:
        return fileIcon(handle);
    }
    return Image::empty();
}

Image Image::fromQIcon(const QIcon& icon, Size size) {
    auto impl = std::make_shared<Impl>();
    impl->icon = icon;
    impl->size = size;
    return Image(std::move(impl));
}

std::optional<Image> Image::named(const std::string& name) {
    auto& cache = namedCache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::optional<Image> image;
    if (!name.empty()) {
        if (auto path = findNamed(name)) {
            image = contentsOfFile(*path);
            if (image) {
                // The name goes on a fresh Impl; the copy still shares the svg renderer.
                auto impl = std::make_shared<Impl>(*image->impl_);
                impl->name = name;
                image = Image(std::move(impl));
            }
        }
    }
    // A miss is stored too, so a file added later is found only after clearNamedCache().
    cache.emplace(name, image);
    return image;
}

void Image::clearNamedCache() {
    namedCache().clear();
}

std::optional<Image> Image::contentsOfFile(const std::string& path) {
    auto impl = std::make_shared<Impl>();
    const QString qpath = QString::fromStdString(path);
    if (qpath.endsWith(".svg", Qt::CaseInsensitive)) {
        auto renderer = std::make_shared<QSvgRenderer>(qpath);
        if (!renderer->isValid()) return std::nullopt;
        const QSizeF s = renderer->viewBoxF().size();
        impl->size = {s.width(), s.height()};
        impl->svg = std::move(renderer);
    } else {
        QImageReader reader(qpath);
        QImage bitmap = reader.read();
        if (bitmap.isNull()) return std::nullopt;
        impl->size = {double(bitmap.width()), double(bitmap.height())};
        impl->bitmap = std::move(bitmap);
    }
    return Image(std::move(impl));
}

Image Image::fromQImage(const QImage& image) {
    auto impl = std::make_shared<Impl>();
    impl->bitmap = image;
    impl->size = {double(image.width()), double(image.height())};
    return Image(std::move(impl));
}

Image Image::empty(Size size) {
    auto impl = std::make_shared<Impl>();
    impl->size = size;
    return Image(std::move(impl));
}

const std::string& Image::name() const {
    return impl_->name;
}
Size Image::size() const {
    return impl_->size;
}
bool Image::isEmpty() const {
    return !impl_->svg && impl_->bitmap.isNull() && impl_->icon.isNull();
}

void Image::draw(QPainter& painter, const QRectF& target) const {
    // Returning here also keeps the division below from meeting a zero size.
    if (isEmpty() || target.isEmpty() || impl_->size.width <= 0 || impl_->size.height <= 0) return;
    // The smaller ratio keeps the whole image visible: 200 by 100 in a 50 by 50 target scales by
    // 0.25 to 50 by 25, with 12.5 free above and below.
    const double scale = std::min(target.width() / impl_->size.width, target.height() / impl_->size.height);
    const QSizeF drawn(impl_->size.width * scale, impl_->size.height * scale);
    const QRectF rect(target.center().x() - drawn.width() / 2, target.center().y() - drawn.height() / 2,
                      drawn.width(), drawn.height());
    if (impl_->svg) {
        impl_->svg->render(&painter, rect);
    } else if (!impl_->icon.isNull()) {
        // Icons paint into whole pixels, so the rectangle grows outwards to the nearest ones.
        impl_->icon.paint(&painter, rect.toAlignedRect());
    } else {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, impl_->bitmap);
        painter.restore();
    }
}

QImage Image::render(Size size) const {
    QImage out(int(size.width), int(size.height), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the fitted image may leave margins, so it is
    // cleared first.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    draw(painter, QRectF(0, 0, size.width, size.height));
    return out;
}
