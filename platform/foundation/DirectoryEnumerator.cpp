#include "platform/foundation/DirectoryEnumerator.hpp"

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/FileWorkers.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using resource_detail::EntryStat;
using resource_detail::EntryType;

namespace {
// The entries of one folder, sorted by name, and (when read ahead) what statx said of each.
struct Listing {
    std::string names; // every name, each followed by a NUL
    struct Item {
        std::uint32_t offset;
        std::uint32_t length;
        unsigned char type;
    };
    std::vector<Item> items;
    std::vector<EntryStat> stats;
    std::vector<int> errors;
    bool looked = false;

    const char* name(std::size_t i) const { return names.data() + items[i].offset; }
    std::string_view nameView(std::size_t i) const {
        return {names.data() + items[i].offset, items[i].length};
    }
};

// Reads a whole folder, sorted by name. False with errno set when reading fails.
bool readFolder(int fd, std::vector<char>& buffer, Listing& listing) {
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
            listing.items.push_back({static_cast<std::uint32_t>(listing.names.size()),
                                     static_cast<std::uint32_t>(len), d->d_type});
            listing.names.append(nm, len + 1);
        }
    }
    std::vector<std::uint32_t> order(listing.items.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return listing.nameView(a) < listing.nameView(b); });
    std::vector<Listing::Item> sorted;
    sorted.reserve(order.size());
    for (std::uint32_t i : order)
        sorted.push_back(listing.items[i]);
    listing.items = std::move(sorted);
    return true;
}

bool isHiddenName(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

} // namespace

struct DirectoryEnumerator::Folder {
    std::shared_ptr<FileDescriptor> fd;
    std::string path; // decoded, ends in "/"
    std::string url;  // encoded, ends in "/"
    Listing listing;
    std::size_t next = 0;
    // Read-ahead of the subfolders, by entry; `considered` entries have been looked at for it.
    std::vector<std::shared_ptr<ReadAhead>> ahead;
    std::size_t considered = 0;
};

struct DirectoryEnumerator::ReadAhead {
    enum State : int { pending, running, done, dropped };
    std::atomic<int> state{pending};
    std::shared_ptr<FileDescriptor> parent;
    std::string name;
    URLResourceKeySet keys;
    bool skipHidden = false;
    // Filled by the worker.
    std::shared_ptr<FileDescriptor> fd;
    Listing listing;
    int error = 0;

    void run() {
        int expected = pending;
        if (!state.compare_exchange_strong(expected, running)) return;
        int f = ::openat(parent->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        thread_local std::vector<char> buffer;
        if (f < 0) {
            error = errno;
        } else {
            fd = std::make_shared<FileDescriptor>(f);
            if (!readFolder(f, buffer, listing)) {
                error = errno;
            } else {
                listing.stats.resize(listing.items.size());
                listing.errors.resize(listing.items.size());
                for (std::size_t i = 0; i < listing.items.size(); ++i) {
                    if (skipHidden && isHiddenName(listing.nameView(i))) continue;
                    EntryStat& st = listing.stats[i];
                    st.type = resource_detail::fromDirentType(listing.items[i].type);
                    unsigned mask = resource_detail::missingMask(keys, st);
                    if (st.type == EntryType::unknown) mask |= STATX_TYPE;
                    std::error_code ec;
                    if (mask && !resource_detail::statEntry(f, listing.name(i), mask, st, &ec))
                        listing.errors[i] = ec.value() ? ec.value() : EIO;
                }
                listing.looked = true;
            }
        }
        parent.reset();
        state.store(done);
        state.notify_all();
    }
};

DirectoryEnumerator::DirectoryEnumerator(const URL& folder, std::optional<std::vector<URLResourceKey>> keys,
                                         DirectoryEnumerationOptions options, ErrorHandler errorHandler)
    : rootPath_(folder.path()), options_(options), errorHandler_(std::move(errorHandler)) {
    if (keys) prefetch_ = URLResourceKeySet(*keys);
    EntryStat known;
    known.type = EntryType::regular;
    bool needsKernel = resource_detail::missingMask(prefetch_, known) != 0;
    readAhead_ = needsKernel &&
                 !contains(options_, DirectoryEnumerationOptions::skipsSubdirectoryDescendants) &&
                 FileWorkers::available();
    aheadLimit_ = std::min<std::size_t>(64, 4 * static_cast<std::size_t>(FileWorkers::count()));
}

DirectoryEnumerator::~DirectoryEnumerator() {
    for (auto& folder : stack_)
        for (auto& ahead : folder->ahead)
            if (ahead) {
                int expected = ReadAhead::pending;
                ahead->state.compare_exchange_strong(expected, ReadAhead::dropped);
            }
}

bool DirectoryEnumerator::openFolder(const std::string& openPath, const Folder* parent, const char* name,
                                     std::string path, std::string url, const URL& reportAs) {
    int fd = parent ? ::openat(parent->fd->get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                    : ::open(openPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    auto folder = std::make_unique<Folder>();
    folder->fd = std::make_shared<FileDescriptor>(fd);
    if (fd >= 0 && !readFolder(fd, buffer_, folder->listing)) err = errno;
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

bool DirectoryEnumerator::wouldDescend(const Folder& folder, std::size_t item) const {
    if (folder.listing.items[item].type != DT_DIR) return false;
    std::string_view nm = folder.listing.nameView(item);
    if (isHiddenName(nm) && contains(options_, DirectoryEnumerationOptions::skipsHiddenFiles)) return false;
    return !(contains(options_, DirectoryEnumerationOptions::skipsPackageDescendants) &&
             URLResourceValues::isPackageName(nm));
}

void DirectoryEnumerator::readAheadMore() {
    // Topped up in batches, several folders to a task, so workers are woken rarely.
    if (!readAhead_ || inFlight_ + aheadLimit_ / 4 > aheadLimit_) return;
    constexpr std::size_t perTask = 4;
    std::vector<std::shared_ptr<ReadAhead>> batch;
    auto flush = [&] {
        if (batch.empty()) return;
        FileWorkers::submit([batch = std::move(batch)] {
            for (const auto& ahead : batch)
                ahead->run();
        });
        batch.clear();
    };
    for (std::size_t level = stack_.size(); level-- > 0 && inFlight_ < aheadLimit_;) {
        Folder& folder = *stack_[level];
        const std::size_t count = folder.listing.items.size();
        if (folder.ahead.size() != count) folder.ahead.resize(count);
        while (folder.considered < count && inFlight_ < aheadLimit_) {
            std::size_t i = folder.considered++;
            if (i < folder.next || !wouldDescend(folder, i)) continue;
            auto ahead = std::make_shared<ReadAhead>();
            ahead->parent = folder.fd;
            ahead->name = folder.listing.name(i);
            ahead->keys = prefetch_;
            ahead->skipHidden = contains(options_, DirectoryEnumerationOptions::skipsHiddenFiles);
            folder.ahead[i] = ahead;
            ++inFlight_;
            batch.push_back(std::move(ahead));
            if (batch.size() == perTask) flush();
        }
    }
    flush();
}

void DirectoryEnumerator::release(std::shared_ptr<ReadAhead> ahead) {
    if (!ahead) return;
    --inFlight_;
    int expected = ReadAhead::pending;
    ahead->state.compare_exchange_strong(expected, ReadAhead::dropped);
}

void DirectoryEnumerator::descend() {
    Folder& parent = *stack_.back();
    std::shared_ptr<ReadAhead> ahead;
    if (currentItem_ < parent.ahead.size()) ahead = std::move(parent.ahead[currentItem_]);
    std::string path = parent.path;
    path.append(parent.listing.nameView(currentItem_)).push_back('/');
    std::string url = currentURL_->absoluteString();

    if (ahead) {
        --inFlight_;
        int expected = ReadAhead::pending;
        // Not started yet: cheaper to read it here than to wait for a worker.
        if (!ahead->state.compare_exchange_strong(expected, ReadAhead::dropped)) {
            int s;
            while ((s = ahead->state.load()) == ReadAhead::running)
                ahead->state.wait(ReadAhead::running);
            if (ahead->error != 0) {
                std::error_code ec(ahead->error, std::generic_category());
                if (errorHandler_ && !errorHandler_(*currentURL_, ec)) finished_ = true;
            } else {
                auto folder = std::make_unique<Folder>();
                folder->fd = std::move(ahead->fd);
                folder->listing = std::move(ahead->listing);
                folder->path = std::move(path);
                folder->url = std::move(url);
                stack_.push_back(std::move(folder));
            }
            readAheadMore();
            return;
        }
    }
    openFolder({}, &parent, parent.listing.name(currentItem_), std::move(path), std::move(url), *currentURL_);
    readAheadMore();
}

std::optional<URL> DirectoryEnumerator::nextObject() {
    if (finished_) return std::nullopt;
    if (!started_) {
        started_ = true;
        std::string path = rootPath_ == "/" ? "/" : rootPath_ + "/";
        URL root = URL::fileURLWithPath(rootPath_, true);
        if (!openFolder(rootPath_, nullptr, nullptr, std::move(path), root.absoluteString(), root))
            finished_ = true;
        readAheadMore();
    } else if (currentURL_) {
        if (descendPending_) {
            descend();
        } else {
            Folder& parent = *stack_.back();
            if (currentItem_ < parent.ahead.size()) release(std::move(parent.ahead[currentItem_]));
        }
    }
    descendPending_ = false;
    currentURL_.reset();
    while (!finished_ && !stack_.empty()) {
        Folder& folder = *stack_.back();
        if (folder.next >= folder.listing.items.size()) {
            stack_.pop_back();
            continue;
        }
        std::size_t index = folder.next++;
        std::string_view nm = folder.listing.nameView(index);
        if (isHiddenName(nm) && contains(options_, DirectoryEnumerationOptions::skipsHiddenFiles)) continue;

        statFailed_ = false;
        statError_.clear();
        if (folder.listing.looked) {
            stat_ = folder.listing.stats[index];
            if (int err = folder.listing.errors[index]) {
                statFailed_ = true;
                statError_ = std::error_code(err, std::generic_category());
            }
        } else {
            stat_ = {};
            stat_.type = resource_detail::fromDirentType(folder.listing.items[index].type);
        }
        unsigned mask = statFailed_ ? 0 : resource_detail::missingMask(prefetch_, stat_);
        if (stat_.type == EntryType::unknown && !statFailed_) mask |= STATX_TYPE;
        if (mask && !resource_detail::statEntry(folder.fd->get(), folder.listing.name(index), mask, stat_,
                                                &statError_))
            statFailed_ = true;

        bool isDir = stat_.type == EntryType::directory;
        std::string s;
        s.reserve(folder.url.size() + nm.size() + 8);
        s.append(folder.url);
        URL::appendPercentEncodedPath(s, nm);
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
    if (unsigned mask = resource_detail::missingMask(keys, stat_)) {
        if (!resource_detail::statEntry(folder.fd->get(), folder.listing.name(currentItem_), mask, stat_,
                                        error))
            return std::nullopt;
    }
    return resource_detail::makeValues(folder.path, folder.listing.nameView(currentItem_), stat_, keys);
}
