#include "platform/foundation/DirectoryEnumerator.hpp"

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/FileWorkers.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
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
    // When read ahead: what statx said of each entry, and its URL string and values, made on the
    // worker so that the walk's own thread only hands them on.
    struct Looked {
        EntryStat stat;
        std::string url;
        URLResourceValues values;
    };
    std::vector<Looked> looked;
    std::vector<int> errors; // by entry once one entry could not be looked at; empty before

    int error(std::size_t i) const { return i < errors.size() ? errors[i] : 0; }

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
        // Room for the whole read at once: a walk lists folders by the hundred thousand.
        std::size_t count = 0, bytes = 0;
        for (ssize_t pos = 0; pos < n;) {
            auto* d = reinterpret_cast<struct dirent64*>(buffer.data() + pos);
            pos += d->d_reclen;
            ++count;
            bytes += std::strlen(d->d_name) + 1;
        }
        listing.items.reserve(listing.items.size() + count);
        listing.names.reserve(listing.names.size() + bytes);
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
    std::sort(listing.items.begin(), listing.items.end(),
              [&](const Listing::Item& a, const Listing::Item& b) {
                  return std::string_view(listing.names.data() + a.offset, a.length) <
                         std::string_view(listing.names.data() + b.offset, b.length);
              });
    return true;
}

bool isHiddenName(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

// Whether the folder open on `fd`, whose entries are `listing`, is a bundle by what it holds
// rather than by its name. Only a folder with a "Contents" entry costs a look.
bool holdsBundleMarks(int fd, const Listing& listing) {
    const auto at =
        std::lower_bound(listing.items.begin(), listing.items.end(), std::string_view("Contents"),
                         [&](const Listing::Item& item, std::string_view name) {
                             return std::string_view(listing.names.data() + item.offset, item.length) < name;
                         });
    if (at == listing.items.end() ||
        std::string_view(listing.names.data() + at->offset, at->length) != "Contents" || at->type == DT_REG)
        return false;
    return resource_detail::holdsBundleMarks(fd, "");
}

// Whether a walk with these options goes into the listed entry: a folder, not hidden when hidden
// entries are skipped, not a package when packages stay closed.
bool descendsInto(const Listing& listing, std::size_t item, DirectoryEnumerationOptions options) {
    if (listing.items[item].type != DT_DIR) return false;
    std::string_view nm = listing.nameView(item);
    if (isHiddenName(nm) && contains(options, DirectoryEnumerationOptions::skipsHiddenFiles)) return false;
    return !(contains(options, DirectoryEnumerationOptions::skipsPackageDescendants) &&
             URLResourceValues::isPackageName(nm));
}

// Whether a walk with these options leaves out the folder open on `fd`, a mount of its own.
bool leavesOut(DirectoryEnumerationOptions options, const FileDescriptor& fd) {
    return contains(options, DirectoryEnumerationOptions::skipsMountRootDescendants) && fd.isMountRoot();
}

// Appends to `childPath` and `childUrl` those of the subfolder `name` of a folder of this path and
// URL string, each ending in "/".
void appendSubfolder(std::string_view path, std::string_view url, std::string_view name,
                     std::string& childPath, std::string& childUrl) {
    childPath.reserve(path.size() + name.size() + 1);
    childPath.append(path).append(name).push_back('/');
    childUrl.reserve(url.size() + name.size() + 8);
    childUrl.append(url);
    URL::appendPercentEncodedPath(childUrl, name);
    childUrl.push_back('/');
}

// The folders read ahead and not yet taken by the walk or dropped, shared by the walk, the
// helpers and the folders holding them.
using AheadCount = std::atomic<std::size_t>;

} // namespace

struct DirectoryEnumerator::Folder {
    std::shared_ptr<FileDescriptor> fd;
    std::string path; // decoded, ends in "/"
    std::string url;  // encoded, ends in "/"
    Listing listing;
    std::size_t next = 0;
    // Read-ahead of the subfolders, by entry; `considered` entries have been looked at for it.
    // What is still here when the folder goes was never taken: it is dropped and uncounted.
    std::vector<std::shared_ptr<ReadAhead>> ahead;
    std::size_t considered = 0;
    std::shared_ptr<AheadCount> inFlight;

    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();
};

struct DirectoryEnumerator::ReadAhead {
    enum State : int { pending, running, done, dropped };
    std::atomic<int> state{pending};
    std::shared_ptr<FileDescriptor> parent;
    std::string name;
    URLResourceKeySet keys;
    // The walk's; with packages skipped, a bundle known only by what it holds is read as an
    // empty folder.
    DirectoryEnumerationOptions options{};
    // The folder's own path and URL string, each ending in "/".
    std::string path;
    std::string url;
    // Made by the worker, so that the memory of the walk's folders is the helpers' own to free.
    std::unique_ptr<Folder> folder;
    int error = 0;
    // The depth of the folder this one lies in, below the starting folder.
    std::size_t depth = 0;
    // While fewer than this are in flight, the helper that reads this folder also queues its
    // subfolders: in a deep tree of small folders the walk would otherwise come to each one just
    // as it is asked for, and read it itself.
    std::size_t spawnLimit = 0;
    std::shared_ptr<AheadCount> inFlight;

    void run(AheadQueue* queue = nullptr) {
        int expected = pending;
        if (!state.compare_exchange_strong(expected, running)) return;
        int f = ::openat(parent->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        thread_local std::vector<char> buffer;
        if (f < 0) {
            error = errno;
        } else {
            folder = std::make_unique<Folder>();
            folder->fd = std::make_shared<FileDescriptor>(f);
            Listing& listing = folder->listing;
            if (leavesOut(options, *folder->fd)) {
                error = EXDEV;
            } else if (!readFolder(f, buffer, listing)) {
                error = errno;
            } else {
                if (contains(options, DirectoryEnumerationOptions::skipsPackageDescendants) &&
                    holdsBundleMarks(f, listing))
                    listing = Listing{};
                const bool skipHidden = contains(options, DirectoryEnumerationOptions::skipsHiddenFiles);
                listing.looked.resize(listing.items.size());
                for (std::size_t i = 0; i < listing.items.size(); ++i) {
                    if (skipHidden && isHiddenName(listing.nameView(i))) continue;
                    EntryStat& st = listing.looked[i].stat;
                    st.type = resource_detail::fromDirentType(listing.items[i].type);
                    unsigned mask = resource_detail::missingMask(keys, st);
                    if (st.type == EntryType::unknown) mask |= STATX_TYPE;
                    std::error_code ec;
                    if (mask && !resource_detail::statEntry(f, listing.name(i), mask, st, &ec)) {
                        listing.errors.resize(listing.items.size());
                        listing.errors[i] = ec.value() ? ec.value() : EIO;
                    }
                }
                prepare(listing);
                folder->inFlight = inFlight;
                if (queue) spawn(*queue);
                // Read no more once the folder is made: the walk takes them from it.
                folder->path = std::move(path);
                folder->url = std::move(url);
            }
        }
        if (error != 0) folder.reset();
        parent.reset();
        state.store(done, std::memory_order_release);
    }

    // Queues the subfolders of the folder just read, as the walk would once in it.
    void spawn(AheadQueue& queue);

    void prepare(Listing& listing) {
        const std::size_t n = listing.items.size();
        const bool skipHidden = contains(options, DirectoryEnumerationOptions::skipsHiddenFiles);
        for (std::size_t i = 0; i < n; ++i) {
            std::string_view nm = listing.nameView(i);
            if (skipHidden && isHiddenName(nm)) continue;
            Listing::Looked& entry = listing.looked[i];
            const EntryStat& st = entry.stat;
            std::string& u = entry.url;
            // Exactly as long as needed: a tree's nodes keep these strings.
            u.reserve(url.size() + URL::percentEncodedLength(nm) + (st.type == EntryType::directory ? 1 : 0));
            u.append(url);
            URL::appendPercentEncodedPath(u, nm);
            if (st.type == EntryType::directory) u.push_back('/');
            if (listing.error(i) == 0) entry.values = resource_detail::makeValues(path, nm, st, keys);
        }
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
    aheadLimit_ = std::min<std::size_t>(256, 16 * static_cast<std::size_t>(FileWorkers::count()));
}

bool DirectoryEnumerator::openFolder(const std::string& openPath, const Folder* parent, const char* name,
                                     std::string path, std::string url, const URL& reportAs) {
    int fd = parent ? ::openat(parent->fd->get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                    : ::open(openPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    auto folder = std::make_unique<Folder>();
    folder->fd = std::make_shared<FileDescriptor>(fd);
    if (fd >= 0 && parent && leavesOut(options_, *folder->fd))
        err = EXDEV;
    else if (fd >= 0 && !readFolder(fd, buffer_, folder->listing))
        err = errno;
    if (err != 0) {
        std::error_code ec(err, std::generic_category());
        if (errorHandler_ && !errorHandler_(reportAs, ec)) finished_ = true;
        return false;
    }
    // The starting folder is walked whatever it is; a bundle below it that its name does not
    // tell is found by what it holds, and nothing of it is yielded.
    if (parent && contains(options_, DirectoryEnumerationOptions::skipsPackageDescendants) &&
        holdsBundleMarks(fd, folder->listing))
        folder->listing = Listing{};
    folder->path = std::move(path);
    folder->url = std::move(url);
    stack_.push_back(std::move(folder));
    return true;
}

bool DirectoryEnumerator::wouldDescend(const Folder& folder, std::size_t item) const {
    return descendsInto(folder.listing, item, options_);
}

// The folders waiting to be read ahead, nearest first, and the helpers reading them. The walk's
// thread asks for a helper only when none is left, since a thread it wakes often takes its core
// for a while; a helper that finds more waiting than the running ones can take asks for the next.
// A helper that runs out of folders looks again every half millisecond for a while (unless other
// work waits for the file workers) rather than leave, so it is there when the next batch comes.
// Helpers also close and free the folders the walk is done with, which would cost the walk's
// thread as much as reading them.
struct DirectoryEnumerator::AheadQueue : std::enable_shared_from_this<AheadQueue> {
    std::mutex mutex;
    std::condition_variable more;
    // By depth below the starting folder: what waits deeper lies nearer in walk order, since
    // every waiting folder lies in a folder the walk is in, after the entry it is at there.
    std::vector<std::deque<std::shared_ptr<ReadAhead>>> waiting; // under mutex
    std::size_t waitingCount = 0;                                // under mutex
    std::vector<std::unique_ptr<Folder>> finished;               // under mutex
    std::size_t helpers = 0;                                     // under mutex, lingering ones included
    std::size_t helperCap = 0;                                   // set once made
    std::size_t lingering = 0;                                   // under mutex
    bool ended = false;                                          // under mutex

    static constexpr std::size_t perHelper = 4;
    static constexpr auto lingerSlice = std::chrono::microseconds(500);
    static constexpr int lingerSlices = 8;

    // Called with the lock held: whether one more helper should be asked for, counted as running.
    bool wantsHelper() {
        if (helpers >= helperCap || waitingCount <= helpers * perHelper) return false;
        ++helpers;
        return true;
    }

    // Called with the lock held.
    std::shared_ptr<ReadAhead> takeNearest() {
        for (std::size_t depth = waiting.size(); depth-- > 0;) {
            if (waiting[depth].empty()) continue;
            std::shared_ptr<ReadAhead> next = std::move(waiting[depth].front());
            waiting[depth].pop_front();
            --waitingCount;
            return next;
        }
        return nullptr;
    }

    void add(std::size_t depth, std::shared_ptr<ReadAhead> ahead) {
        if (waiting.size() <= depth) waiting.resize(depth + 1);
        waiting[depth].push_back(std::move(ahead));
        ++waitingCount;
    }

    static void help(const std::shared_ptr<AheadQueue>& queue) {
        for (;;) {
            std::shared_ptr<ReadAhead> next;
            std::vector<std::unique_ptr<Folder>> freeing;
            bool another = false;
            bool wakeOne = false;
            {
                std::unique_lock lock(queue->mutex);
                freeing.swap(queue->finished);
                if (queue->waitingCount == 0 && freeing.empty()) {
                    ++queue->lingering;
                    for (int slice = 0; slice < lingerSlices && !FileWorkers::othersWaiting(); ++slice)
                        if (queue->more.wait_for(lock, lingerSlice, [&] {
                                return queue->ended || queue->waitingCount > 0 || !queue->finished.empty();
                            }))
                            break;
                    --queue->lingering;
                    freeing.swap(queue->finished);
                    if (queue->waitingCount == 0 && freeing.empty()) {
                        --queue->helpers;
                        return;
                    }
                }
                next = queue->takeNearest();
                another = queue->wantsHelper();
                wakeOne = !another && queue->lingering > 0 && queue->waitingCount > 0;
            }
            if (another) FileWorkers::submit([queue] { help(queue); });
            if (wakeOne) queue->more.notify_one();
            freeing.clear();
            if (next) next->run(queue.get());
        }
    }
};

DirectoryEnumerator::Folder::~Folder() {
    for (auto& a : ahead) {
        if (!a) continue;
        int expected = ReadAhead::pending;
        a->state.compare_exchange_strong(expected, ReadAhead::dropped);
        if (inFlight) inFlight->fetch_sub(1, std::memory_order_relaxed);
    }
}

void DirectoryEnumerator::ReadAhead::spawn(AheadQueue& queue) {
    Listing& listing = folder->listing;
    const std::size_t count = listing.items.size();
    std::vector<std::shared_ptr<ReadAhead>> children;
    std::size_t i = 0;
    for (; i < count && inFlight->load(std::memory_order_relaxed) < spawnLimit; ++i) {
        if (!descendsInto(listing, i, options)) continue;
        if (folder->ahead.size() != count) folder->ahead.resize(count);
        auto child = std::make_shared<ReadAhead>();
        child->parent = folder->fd;
        child->name = listing.name(i);
        child->keys = keys;
        child->options = options;
        child->depth = depth + 1;
        child->spawnLimit = spawnLimit;
        child->inFlight = inFlight;
        appendSubfolder(path, url, listing.nameView(i), child->path, child->url);
        inFlight->fetch_add(1, std::memory_order_relaxed);
        folder->ahead[i] = child;
        children.push_back(std::move(child));
    }
    folder->considered = i;
    if (children.empty()) return;
    bool another = false;
    {
        std::lock_guard lock(queue.mutex);
        if (queue.ended) return;
        for (auto& child : children) {
            const std::size_t at = child->depth;
            queue.add(at, std::move(child));
        }
        another = queue.wantsHelper();
    }
    if (another) FileWorkers::submit([q = queue.shared_from_this()] { AheadQueue::help(q); });
    queue.more.notify_one();
}

DirectoryEnumerator::~DirectoryEnumerator() {
    if (aheadQueue_) {
        {
            std::lock_guard lock(aheadQueue_->mutex);
            aheadQueue_->ended = true;
        }
        aheadQueue_->more.notify_all();
    }
    for (auto& folder : stack_)
        for (auto& ahead : folder->ahead)
            if (ahead) {
                int expected = ReadAhead::pending;
                ahead->state.compare_exchange_strong(expected, ReadAhead::dropped);
            }
}

void DirectoryEnumerator::readAheadMore() {
    // Topped up in batches, so that helpers are asked for rarely.
    if (!readAhead_ || inFlight() + aheadLimit_ / 4 > aheadLimit_) return;
    std::vector<std::pair<std::size_t, std::shared_ptr<ReadAhead>>> batch;
    for (std::size_t level = stack_.size(); level-- > 0 && inFlight() < aheadLimit_;) {
        Folder& folder = *stack_[level];
        const std::size_t count = folder.listing.items.size();
        while (folder.considered < count && inFlight() < aheadLimit_) {
            std::size_t i = folder.considered++;
            if (i < folder.next || !wouldDescend(folder, i)) continue;
            if (folder.ahead.size() != count) folder.ahead.resize(count);
            auto ahead = std::make_shared<ReadAhead>();
            ahead->parent = folder.fd;
            ahead->name = folder.listing.name(i);
            ahead->keys = prefetch_;
            ahead->options = options_;
            ahead->depth = level;
            ahead->spawnLimit = aheadLimit_ * 3 / 4;
            ahead->inFlight = inFlight_;
            appendSubfolder(folder.path, folder.url, folder.listing.nameView(i), ahead->path, ahead->url);
            folder.ahead[i] = ahead;
            folder.inFlight = inFlight_;
            inFlight_->fetch_add(1, std::memory_order_relaxed);
            batch.emplace_back(level, std::move(ahead));
        }
    }
    if (batch.empty()) return;
    if (!aheadQueue_) {
        aheadQueue_ = std::make_shared<AheadQueue>();
        const std::size_t workers = FileWorkers::count();
        aheadQueue_->helperCap = helperLimit_ ? std::min(helperLimit_, workers) : workers;
    }
    bool ask = false;
    {
        std::lock_guard lock(aheadQueue_->mutex);
        for (auto& [level, ahead] : batch)
            aheadQueue_->add(level, std::move(ahead));
        handOverLeft();
        ask = aheadQueue_->helpers == 0 && aheadQueue_->wantsHelper();
    }
    if (ask) FileWorkers::submit([queue = aheadQueue_] { AheadQueue::help(queue); });
}

void DirectoryEnumerator::leaveFolder() {
    std::unique_ptr<Folder> folder = std::move(stack_.back());
    stack_.pop_back();
    if (!aheadQueue_) return;
    left_.push_back(std::move(folder));
    if (left_.size() < 32) return;
    std::lock_guard lock(aheadQueue_->mutex);
    handOverLeft();
}

void DirectoryEnumerator::handOverLeft() {
    // Left for the next helper to close and free, unless none runs to take them.
    if (aheadQueue_->helpers == 0) return;
    for (auto& folder : left_)
        aheadQueue_->finished.push_back(std::move(folder));
    left_.clear();
}

void DirectoryEnumerator::release(std::shared_ptr<ReadAhead> ahead) {
    if (!ahead) return;
    inFlight_->fetch_sub(1, std::memory_order_relaxed);
    int expected = ReadAhead::pending;
    ahead->state.compare_exchange_strong(expected, ReadAhead::dropped);
}

namespace {
// Whether a helper finishes the folder it reads within a moment. The walk's thread never sleeps
// on a helper: on a busy machine one taken off its core keeps the folder for a whole time slice,
// and the walk's thread, once asleep, waits as long again for a core of its own.
bool finishesSoon(const std::atomic<int>& state, int running) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(10);
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (state.load(std::memory_order_acquire) != running) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() > until) return false;
    }
}
} // namespace

void DirectoryEnumerator::descend() {
    Folder& parent = *stack_.back();
    std::shared_ptr<ReadAhead> ahead;
    if (currentItem_ < parent.ahead.size()) ahead = std::move(parent.ahead[currentItem_]);
    std::string path, url;
    if (ahead) {
        inFlight_->fetch_sub(1, std::memory_order_relaxed);
        int expected = ReadAhead::pending;
        // Not started yet: cheaper to read it here than to wait for a worker.
        if (ahead->state.compare_exchange_strong(expected, ReadAhead::dropped)) {
            path = std::move(ahead->path);
            url = std::move(ahead->url);
        } else if (expected == ReadAhead::done || finishesSoon(ahead->state, ReadAhead::running)) {
            if (ahead->error != 0) {
                std::error_code ec(ahead->error, std::generic_category());
                if (errorHandler_ && !errorHandler_(URL::fromEncoded(ahead->url), ec)) finished_ = true;
            } else {
                stack_.push_back(std::move(ahead->folder));
            }
            readAheadMore();
            return;
        } else {
            // Read here too; the helper's reading is dropped with its last reference.
            appendSubfolder(parent.path, parent.url, parent.listing.nameView(currentItem_), path, url);
        }
    } else {
        path = parent.path;
        path.append(parent.listing.nameView(currentItem_)).push_back('/');
        url = std::move(currentFolderURL_);
    }
    const URL reportAs = URL::fromEncoded(url);
    openFolder({}, &parent, parent.listing.name(currentItem_), std::move(path), std::move(url), reportAs);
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
    } else if (haveCurrent_) {
        if (descendPending_) {
            descend();
        } else {
            Folder& parent = *stack_.back();
            if (currentItem_ < parent.ahead.size()) release(std::move(parent.ahead[currentItem_]));
        }
    }
    descendPending_ = false;
    haveCurrent_ = false;
    while (!finished_ && !stack_.empty()) {
        Folder& folder = *stack_.back();
        if (folder.next >= folder.listing.items.size()) {
            leaveFolder();
            continue;
        }
        std::size_t index = folder.next++;
        std::string_view nm = folder.listing.nameView(index);
        if (isHiddenName(nm) && contains(options_, DirectoryEnumerationOptions::skipsHiddenFiles)) continue;

        statFailed_ = false;
        statError_.clear();
        if (!folder.listing.looked.empty()) {
            stat_ = folder.listing.looked[index].stat;
            if (int err = folder.listing.error(index)) {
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
        if (index < folder.listing.looked.size()) {
            s = std::move(folder.listing.looked[index].url);
        } else {
            s.reserve(folder.url.size() + URL::percentEncodedLength(nm) + (isDir ? 1 : 0));
            s.append(folder.url);
            URL::appendPercentEncodedPath(s, nm);
            if (isDir) s.push_back('/');
        }

        currentItem_ = index;
        currentLevel_ = static_cast<int>(stack_.size());
        descendPending_ = isDir &&
                          !contains(options_, DirectoryEnumerationOptions::skipsSubdirectoryDescendants) &&
                          !(contains(options_, DirectoryEnumerationOptions::skipsPackageDescendants) &&
                            URLResourceValues::isPackageName(nm));
        haveCurrent_ = true;
        valuesTaken_ = false;
        // Only the URL of a folder not being read ahead is kept, for the walk into it; the rest
        // go to the caller.
        if (descendPending_ && !(index < folder.ahead.size() && folder.ahead[index])) currentFolderURL_ = s;
        return URL::fromEncoded(std::move(s));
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
    if (!haveCurrent_ || stack_.empty()) {
        if (error) *error = std::make_error_code(std::errc::no_such_file_or_directory);
        return std::nullopt;
    }
    if (statFailed_) {
        if (error) *error = statError_;
        return std::nullopt;
    }
    Folder& folder = *stack_.back();
    if (!valuesTaken_ && keys == prefetch_ && currentItem_ < folder.listing.looked.size()) {
        valuesTaken_ = true;
        return std::move(folder.listing.looked[currentItem_].values);
    }
    if (unsigned mask = resource_detail::missingMask(keys, stat_)) {
        if (!resource_detail::statEntry(folder.fd->get(), folder.listing.name(currentItem_), mask, stat_,
                                        error))
            return std::nullopt;
    }
    return resource_detail::makeValues(folder.path, folder.listing.nameView(currentItem_), stat_, keys);
}
