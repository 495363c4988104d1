#pragma once
// An image the interface draws: a picture file of the bundle found by name (SVG drawn at any
// size, PNG scaled), or one decoded at run time. A handle: copies share the picture.

#include "platform/appkit/Geometry.hpp"
#include "platform/foundation/ImageHandle.hpp"

#include <memory>
#include <optional>
#include <string>

class QIcon;
class QImage;
class QPainter;
class QRectF;

class Image {
public:
    // The bundle's image resource "name.svg" or "name.png", in Resources or Resources/images;
    // nothing when there is none. Pictures are read once and kept. Main thread only.
    static std::optional<Image> named(const std::string& name);
    // Forgets the pictures read so far (tests that swap the main bundle).
    static void clearNamedCache();

    // A picture file of any format the host can decode; nothing when it cannot be read.
    static std::optional<Image> contentsOfFile(const std::string& path);
    static Image fromQImage(const QImage& image);
    static Image fromQIcon(const QIcon& icon, Size size);
    // What a model handle names: a bundle image (else the desktop's image of that name, such as
    // "NSFolder"), or the icon the desktop shows for a file. Main thread only; icons are kept by
    // kind of file, so showing a row costs no look-up of the file's type.
    static Image fromHandle(const ImageHandle& handle);
    // An image with nothing to draw.
    static Image empty(Size size = {});

    const std::string& name() const;
    Size size() const;
    bool isEmpty() const;

    // Draws the picture scaled into target, keeping its proportions, centred.
    void draw(QPainter& painter, const QRectF& target) const;
    // The picture at the given size, for screenshots and tests.
    QImage render(Size size) const;

    bool operator==(const Image& other) const { return impl_ == other.impl_; }

    struct Impl;

private:
    explicit Image(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};
