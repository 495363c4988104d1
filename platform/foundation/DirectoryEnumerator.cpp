#include "platform/foundation/DirectoryEnumerator.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using resource_detail::EntryType;

struct DirectoryEnumerator::Folder {
    int fd = -1;
    std::string path;  // decoded, ends in "/"
    std::string url;   // encoded, ends in "/"
    std::string names; // every name, each followed by a NUL
    struct Item {
        std::uint32_t offset;
        std::uint32_t length;
        unsigned char type;
    };
    std::vector<Item> items;
    std::size_t next = 0;

    const char* name(const Item& item) const { return names.data() + item.offset; }
    std::string_view nameView(const Item& item) const { return {names.data() + item.offset, item.length}; }
    ~Folder() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// Reads a whole folder, sorted by name. False with errno set when reading fails.
bool readFolder(int fd, std::vector<char>& buffer, DirectoryEnumerator::Folder& folder) {
    if (buffer.empty()) buffer.resize(64 * 1024);
    for (;;) {
        ssize_t n = getdents64(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        for (ssize_t pos = 0; pos < n;) {
            auto* d = reinterpret_cast<struct dirent64*>(buffer.data() + pos);
            pos += d->d_reclen;
            const char* nm = d->d_name;
            if (nm[0] == '.' && (nm[1] == 0 || (nm[1] == '.' && nm[2] == 0))) continue;
            std::size_t len = std::strlen(nm);
            folder.items.push_back({static_cast<std::uint32_t>(folder.names.size()),
                                    static_cast<std::uint32_t>(len), d->d_type});
            folder.names.append(nm, len + 1);
        }
    }
    std::sort(folder.items.begin(), folder.items.end(),
              [&](const auto& a, const auto& b) { return folder.nameView(a) < folder.nameView(b); });
    return true;
}

} // namespace

DirectoryEnumerator::DirectoryEnumerator(const URL& folder, std::optional<std::vector<URLResourceKey>> keys,
                                         DirectoryEnumerationOptions options, ErrorHandler errorHandler)
    : rootPath_(folder.path()), options_(options), errorHandler_(std::move(errorHandler)) {
    if (keys) prefetch_ = URLResourceKeySet(*keys);
}

DirectoryEnumerator::~DirectoryEnumerator() = default;

bool DirectoryEnumerator::openFolder(const std::string& openPath, int parentFd, const char* name,
                                     std::string path, std::string url, const URL& reportAs) {
    int fd = parentFd >= 0 ? ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                           : ::open(openPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    auto folder = std::make_unique<Folder>();
    folder->fd = fd;
    if (fd >= 0 && !readFolder(fd, buffer_, *folder)) err = errno;
    if (err != 0) {
        std::error_code ec(err, std::generic_category());
        if (errorHandler_ && !errorHandler_(reportAs, ec)) finished_ = true;
        return false;
    }
    folder->path = std::move(path);
    folder->url = std::move(url);
    stack_.push_back(std::move(folder));
    return true;
}

void DirectoryEnumerator::popFolder() {
    stack_.pop_back();
}

std::optional<URL> DirectoryEnumerator::nextObject() {
    if (finished_) return std::nullopt;
    if (!started_) {
        started_ = true;
        std::string path = rootPath_ == "/" ? "/" : rootPath_ + "/";
        std::string url = URL::fileURLWithPath(rootPath_, true).absoluteString();
        if (!openFolder(rootPath_, -1, nullptr, std::move(path), std::move(url),
                        URL::fileURLWithPath(rootPath_, true)))
            finished_ = true;
    } else if (descendPending_ && currentURL_) {
        descendPending_ = false;
        Folder& parent = *stack_.back();
        const Folder::Item& item = parent.items[currentItem_];
        std::string_view nm = parent.nameView(item);
        std::string path = parent.path;
        path.append(nm).push_back('/');
        std::string url = currentURL_->absoluteString();
        openFolder({}, parent.fd, parent.name(item), std::move(path), std::move(url), *currentURL_);
    }
    currentURL_.reset();
    while (!finished_ && !stack_.empty()) {
        Folder& folder = *stack_.back();
        if (folder.next >= folder.items.size()) {
            popFolder();
            continue;
        }
        std::size_t index = folder.next++;
        const Folder::Item& item = folder.items[index];
        std::string_view nm = folder.nameView(item);
        bool hidden = nm.front() == '.';
        if (hidden && contains(options_, DirectoryEnumerationOptions::skipsHiddenFiles)) continue;

        stat_ = {};
        stat_.type = resource_detail::fromDirentType(item.type);
        statFailed_ = false;
        statError_.clear();
        unsigned mask = resource_detail::missingMask(prefetch_, stat_);
        if (stat_.type == EntryType::unknown) mask |= STATX_TYPE;
        if (mask && !resource_detail::statEntry(folder.fd, folder.name(item), mask, stat_, &statError_))
            statFailed_ = true;

        bool isDir = stat_.type == EntryType::directory;
        std::string s;
        s.reserve(folder.url.size() + nm.size() + 8);
        s.append(folder.url).append(URL::percentEncodePath(nm));
        if (isDir) s.push_back('/');

        currentItem_ = index;
        currentLevel_ = static_cast<int>(stack_.size());
        descendPending_ = isDir &&
                          !contains(options_, DirectoryEnumerationOptions::skipsSubdirectoryDescendants) &&
                          !(contains(options_, DirectoryEnumerationOptions::skipsPackageDescendants) &&
                            URLResourceValues::isPackageName(nm));
        currentURL_ = URL::fromEncoded(std::move(s));
        return currentURL_;
    }
    finished_ = true;
    return std::nullopt;
}

std::optional<URLResourceValues> DirectoryEnumerator::resourceValues(const std::vector<URLResourceKey>& keys,
                                                                     std::error_code* error) {
    return resourceValues(URLResourceKeySet(keys), error);
}

std::optional<URLResourceValues> DirectoryEnumerator::resourceValues(URLResourceKeySet keys,
                                                                     std::error_code* error) {
    if (!currentURL_ || stack_.empty()) {
        if (error) *error = std::make_error_code(std::errc::no_such_file_or_directory);
        return std::nullopt;
    }
    if (statFailed_) {
        if (error) *error = statError_;
        return std::nullopt;
    }
    Folder& folder = *stack_.back();
    const Folder::Item& item = folder.items[currentItem_];
    if (unsigned mask = resource_detail::missingMask(keys, stat_)) {
        if (!resource_detail::statEntry(folder.fd, folder.name(item), mask, stat_, error))
            return std::nullopt;
    }
    return resource_detail::makeValues(folder.path, folder.nameView(item), stat_, keys);
}
