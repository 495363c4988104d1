#include "platform/foundation/ImageHandle.hpp"

#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

struct ImageHandle::Record {
    Kind kind;
    bool folder = false;
    std::string source;
    std::string iconKind;
};

namespace {

// Records live as long as the process: there are as many as there are kinds of item and image
// names, not items.
class Records {
public:
    static Records& shared() {
        static Records* records = new Records;
        return *records;
    }

    const ImageHandle::Record* find(const std::string& key, ImageHandle::Kind kind, std::string_view source,
                                    bool folder, std::string_view iconKind) {
        std::lock_guard lock(mutex_);
        auto [it, added] = records_.try_emplace(key);
        if (added)
            it->second = new ImageHandle::Record{kind, folder, std::string(source), std::string(iconKind)};
        return it->second;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, const ImageHandle::Record*> records_; // under mutex_
};

// What follows the last "." of the last name, lower-cased; "" for none.
std::string extensionOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// The record for a key, made on first use. The records this thread asked for are kept beside,
// since a scan asks for the same few kinds over and over on several threads at once, and the
// shared table's lock would be taken by all of them for every item.
const ImageHandle::Record* recordFor(std::string key, ImageHandle::Kind kind, std::string_view source,
                                     bool folder, std::string_view iconKind) {
    constexpr std::size_t keptOnThread = 256;
    thread_local std::unordered_map<std::string, const ImageHandle::Record*> seen;
    if (auto it = seen.find(key); it != seen.end()) return it->second;
    const ImageHandle::Record* record = Records::shared().find(key, kind, source, folder, iconKind);
    if (seen.size() >= keptOnThread) seen.clear();
    seen.emplace(std::move(key), record);
    return record;
}

} // namespace

ImageHandle ImageHandle::named(std::string_view name) {
    std::string key = "n";
    key.append(name);
    return ImageHandle(recordFor(std::move(key), Kind::named, name, false, {}));
}

ImageHandle ImageHandle::iconForFile(std::string_view path) {
    std::string p(path);
    struct stat st {};
    Item item = Item::file;
    if (::lstat(p.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            item = Item::link;
        else if (S_ISDIR(st.st_mode))
            item = Item::folder;
    }
    return iconForFile(path, item);
}

ImageHandle ImageHandle::iconForFile(std::string_view path, Item item) {
    bool folder = item == Item::folder;
    if (item == Item::link) {
        // A link shows its target's icon: a folder's when it leads to one.
        struct stat st {};
        folder = ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    std::string iconKind = (folder ? "/" : ".") + extensionOf(path);
    std::string key = "f" + iconKind;
    return ImageHandle(recordFor(std::move(key), Kind::fileIcon, path, folder, iconKind));
}

ImageHandle::Kind ImageHandle::kind() const {
    return record_ ? record_->kind : Kind::empty;
}

const std::string& ImageHandle::source() const {
    static const std::string none;
    return record_ ? record_->source : none;
}

const std::string& ImageHandle::iconKind() const {
    static const std::string none;
    return record_ ? record_->iconKind : none;
}

bool ImageHandle::isFolderIcon() const {
    return record_ && record_->folder;
}
