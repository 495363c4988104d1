#include "platform/appkit/Image.hpp"

#include "platform/foundation/Bundle.hpp"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <unordered_map>

struct Image::Impl {
    std::string name;
    Size size;
    std::shared_ptr<QSvgRenderer> svg;
    QImage bitmap;
};

namespace {

std::unordered_map<std::string, std::optional<Image>>& namedCache() {
    static std::unordered_map<std::string, std::optional<Image>> cache;
    return cache;
}

std::optional<std::string> findNamed(const std::string& name) {
    const Bundle& bundle = Bundle::main();
    for (const char* dir : {"", "images"}) {
        for (const char* type : {"svg", "png"}) {
            if (auto path = bundle.pathForResource(name, type, dir)) return path;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<Image> Image::named(const std::string& name) {
    auto& cache = namedCache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::optional<Image> image;
    if (!name.empty()) {
        if (auto path = findNamed(name)) {
            image = contentsOfFile(*path);
            if (image) {
                auto impl = std::make_shared<Impl>(*image->impl_);
                impl->name = name;
                image = Image(std::move(impl));
            }
        }
    }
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
    return !impl_->svg && impl_->bitmap.isNull();
}

void Image::draw(QPainter& painter, const QRectF& target) const {
    if (isEmpty() || target.isEmpty() || impl_->size.width <= 0 || impl_->size.height <= 0) return;
    const double scale = std::min(target.width() / impl_->size.width, target.height() / impl_->size.height);
    const QSizeF drawn(impl_->size.width * scale, impl_->size.height * scale);
    const QRectF rect(target.center().x() - drawn.width() / 2, target.center().y() - drawn.height() / 2,
                      drawn.width(), drawn.height());
    if (impl_->svg) {
        impl_->svg->render(&painter, rect);
    } else {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, impl_->bitmap);
        painter.restore();
    }
}

QImage Image::render(Size size) const {
    QImage out(int(size.width), int(size.height), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    draw(painter, QRectF(0, 0, size.width, size.height));
    return out;
}
