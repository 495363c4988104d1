/*
 * Finds bundles on disk and answers questions about their paths, Info.plist values and localised
 * strings. Every usable bundle is made by atPath(), which forExecutable() and the main bundle go
 * through; a default-made Bundle stands for "none found", with empty paths and no string tables.
 * Paths and the property list are fixed when the bundle is made, while string tables are loaded on
 * first look-up into a cache guarded by its own mutex.
 */
#include "platform/foundation/Bundle.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

struct Bundle::StringTables {
    std::mutex mutex;
    // A table that could not be read stays here as null, so it is not read again on every look-up.
    std::map<std::string, std::shared_ptr<const PropertyList::Dictionary>> byName;
};

namespace {
bool isDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The size check keeps the root folder "/" from becoming an empty path.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Worked out once, on first use. If the link to the running executable can't be read, the main
// bundle is an empty one.
Bundle& mainStorage() {
    static Bundle bundle = [] {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? Bundle() : Bundle::forExecutable(exe.string());
    }();
    return bundle;
}
} // namespace

const Bundle& Bundle::main() {
    return mainStorage();
}

// Assigns into the same static object, so references handed out earlier by main() show the new
// bundle too.
void Bundle::setMain(const Bundle& bundle) {
    mainStorage() = bundle;
}

// For /opt/X.app/Contents/MacOS/X the bundle is /opt/X.app; for /usr/bin/tool, which fails the
// name checks, it is the flat folder /usr/bin.
Bundle Bundle::forExecutable(const std::string& executablePath) {
    const fs::path exe = executablePath;
    const fs::path macOS = exe.parent_path();
    const fs::path contents = macOS.parent_path();
    const fs::path top = contents.parent_path();
    const std::string ext = top.extension().string();
    const bool inBundle =
        macOS.filename() == "MacOS" && contents.filename() == "Contents" && (ext == ".app" || ext == ".xpc");
    auto bundle = atPath(inBundle ? top.string() : macOS.string());
    if (!bundle) return Bundle();
    // Replaces the path atPath() derived from CFBundleExecutable, so the caller's own path wins.
    bundle->executablePath_ = executablePath;
    return *bundle;
}

std::optional<Bundle> Bundle::atPath(const std::string& path) {
    if (path.empty() || !isDirectory(path)) return std::nullopt;
    Bundle b;
    b.bundlePath_ = withoutTrailingSlash(path);
    const fs::path contents = fs::path(b.bundlePath_) / "Contents";
    // The presence of a Contents folder is what separates a full bundle from a flat one. A missing
    // or non-dictionary Info.plist doesn't fail the bundle; info_ just stays as default-made.
    if (isDirectory(contents)) {
        b.contentsPath_ = contents.string();
        if (auto info = PropertyList::read((contents / "Info.plist").string());
            info && info->dictionaryValue())
            b.info_ = std::move(*info);
        const std::string executable = b.info_.string("CFBundleExecutable");
        if (!executable.empty()) b.executablePath_ = (contents / "MacOS" / executable).string();
    }
    b.tables_ = std::make_shared<StringTables>();
    return b;
}

std::string Bundle::resourcePath() const {
    return contentsPath_.empty() ? bundlePath_ : contentsPath_ + "/Resources";
}

std::string Bundle::executablePath() const {
    return executablePath_;
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    const auto* v = info_.get("CFBundleIdentifier");
    return v ? v->stringValue() : std::nullopt;
}

const PropertyList* Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    return info_.get(key);
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                   const std::string& inDirectory) const {
    if (name.empty() || bundlePath_.empty()) return std::nullopt;
    fs::path p = resourcePath();
    if (!inDirectory.empty()) p /= inDirectory;
    // With name "icon", type "png" and folder "img", a full bundle gives
    // Contents/Resources/img/icon.png.
    p /= type.empty() ? name : name + "." + type;
    std::error_code ec;
    if (!fs::exists(p, ec)) return std::nullopt;
    return p.string();
}

std::string Bundle::localizedString(const std::string& key, const std::string& value,
                                    const std::string& table) const {
    const std::string& fallback = value.empty() ? key : value;
    if (!tables_) return fallback;
    const std::string name = table.empty() ? "Localizable" : table;
    std::shared_ptr<const PropertyList::Dictionary> strings;
    {
        // Held during the read as well, so threads asking for the same new table wait for one read
        // instead of repeating it.
        std::lock_guard lock(tables_->mutex);
        auto it = tables_->byName.find(name);
        if (it == tables_->byName.end()) {
            auto plist = PropertyList::read(resourcePath() + "/" + name + ".strings");
            const auto* dict = plist ? plist->dictionaryValue() : nullptr;
            if (dict)
                strings =
                    std::make_shared<const PropertyList::Dictionary>(std::move(*plist->dictionaryValue()));
            tables_->byName.emplace(name, strings);
        } else {
            strings = it->second;
        }
    }
    if (!strings) return fallback;
    // Searched without the lock: the dictionary is const, and the local shared pointer keeps it
    // alive.
    auto it = strings->find(key);
    if (it == strings->end()) return fallback;
    auto s = it->second.stringValue();
    return s ? *s : fallback;
}
