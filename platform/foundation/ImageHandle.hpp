#pragma once
// An image as the model layer knows it: a lazy handle that names what to show, not pixels. The
// screens resolve it on the GUI thread (a named image from the bundle or the system, or the icon
// the file browser shows for a file), so building result trees never touches the widget toolkit.
//
// A file's icon follows the kind of item it is: a folder, or a file or package of some extension.
// Handles of one kind share one record, so a tree of a million files holds a pointer per node
// and not a copy of each path. A link shows what its target would.

#include <cstdint>
#include <string>
#include <string_view>

class ImageHandle {
public:
    enum class Kind : std::uint8_t {
        empty,    // an image with nothing in it, as a no-argument image initializer gives
        named,    // a named image such as "NSFolder"
        fileIcon, // the icon the file browser shows for the item at a path
    };
    enum class Item : std::uint8_t { file, folder, link };

    ImageHandle() = default;
    static ImageHandle named(std::string_view name);
    // The icon of the item at the path, of the kind the item is found to be.
    static ImageHandle iconForFile(std::string_view path);
    // The icon of an item whose kind the caller knows.
    static ImageHandle iconForFile(std::string_view path, Item item);

    Kind kind() const;
    bool isEmpty() const { return record_ == nullptr; }
    // The image name for a named image, "" for an empty image; for a file icon the path of an
    // item of the kind (the first one asked for), which shows what every item of the kind shows.
    const std::string& source() const;
    // For a file icon, what the icons of the kind are told apart by ("/app", ".txt", "/" …).
    const std::string& iconKind() const;
    // True for a file icon of a folder (a package included).
    bool isFolderIcon() const;

    bool operator==(const ImageHandle& other) const { return record_ == other.record_; }

    struct Record;

private:
    explicit ImageHandle(const Record* record) : record_(record) {}
    const Record* record_ = nullptr;
};
