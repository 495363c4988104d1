#pragma once
// An image as the model layer knows it: a lazy handle that names what to show, not pixels. The
// screens resolve it on the GUI thread (a named image from the bundle or the system, or the icon
// the file browser shows for a file), so building result trees never touches the widget toolkit.

#include <cstdint>
#include <string>

class ImageHandle {
public:
    enum class Kind : std::uint8_t {
        empty,    // an image with nothing in it, as a no-argument image initializer gives
        named,    // a named image such as "NSFolder"
        fileIcon, // the icon the file browser shows for the item at a path
    };

    ImageHandle() = default;
    static ImageHandle named(std::string name) { return ImageHandle(Kind::named, std::move(name)); }
    static ImageHandle iconForFile(std::string path) { return ImageHandle(Kind::fileIcon, std::move(path)); }

    Kind kind() const { return kind_; }
    bool isEmpty() const { return kind_ == Kind::empty; }
    // The image name for a named image, the path for a file icon, "" for an empty image.
    const std::string& source() const { return source_; }

    bool operator==(const ImageHandle&) const = default;

private:
    ImageHandle(Kind kind, std::string source) : kind_(kind), source_(std::move(source)) {}

    Kind kind_ = Kind::empty;
    std::string source_;
};
