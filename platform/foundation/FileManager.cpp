/*
 * Answers questions about files and changes them through direct Linux calls, giving back failure
 * as an error code, an empty optional or false. The URL forms check for a file URL and pass its
 * path on. Removing an item, and moving one between file systems, split the path into folder and
 * last name and work relative to the opened folder. Size totals come from a walk that the caller
 * shares with the file workers; its only shared state is a job made for each call, guarded by a
 * mutex and atomics.
 */
#include "platform/foundation/FileManager.hpp"

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/FileWorkers.hpp"
#include "platform/foundation/FolderDescriptor.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Has to run straight after the failing call, because a later one may overwrite errno. The generic
// category makes the result comparable with std::errc values.
std::error_code lastError() {
    return std::error_code(errno, std::generic_category());
}

struct Name {
    std::string name;
    unsigned char type;
};

// The entries of an open folder, "." and ".." left out.
bool listNames(int fd, std::vector<Name>& out) {
    // Each call fills the buffer with whole records of varying length; d_reclen leads from one to
    // the next, and a return of 0 marks the end of the folder.
    char buffer[32 * 1024];
    for (;;) {
        ssize_t n = getdents64(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        for (ssize_t pos = 0; pos < n;) {
            auto* d = reinterpret_cast<struct dirent64*>(buffer + pos);
            pos += d->d_reclen;
            const char* nm = d->d_name;
            if (nm[0] == '.' && (nm[1] == 0 || (nm[1] == '.' && nm[2] == 0))) continue;
            out.push_back({nm, d->d_type});
        }
    }
}

// Splits a path into its folder and last name, trailing "/" dropped. False for "/" and "", and
// for a path holding a NUL, which the system would cut short there.
bool splitPath(const std::string& path, std::string& folder, std::string& name) {
    if (path.find('\0') != std::string::npos) return false;
    std::string p = path;
    // "/a/b//" becomes "/a/b", giving folder "/a" and name "b"; a lone "/" survives the loop and
    // is refused below.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p.empty() || p == "/") return false;
    auto slash = p.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = p;
    } else {
        // For "/a" the slash is at 0 and one character is kept, so the folder is "/" and not
        // empty.
        folder.assign(p, 0, slash == 0 ? 1 : slash);
        name.assign(p, slash + 1, std::string::npos);
    }
    return !name.empty();
}

// A name that stands for one entry of its folder: not empty, no "/", not "." or "..".
// A name holding a NUL is cut there by the system and would name another entry, or the folder.
bool isEntryName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Copies from the current offsets to the end of the input, at first inside the kernel. Null
// offsets make copy_file_range advance both file positions, so if it gives up midway the read and
// write loop goes on exactly where it stopped.
std::error_code copyData(int in, int out) {
    for (;;) {
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0) return {};
        if (n > 0) continue;
        if (errno == EINTR) continue;
        // These four codes are taken to mean that the kernel cannot copy between this pair of
        // files; any other is a real failure and ends the copy.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return lastError();
        break;
    }
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) return {};
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return lastError();
            }
            done += w;
        }
    }
}

// Copies one item with what it holds, links as links, keeping modes, times and (as root) owners.
std::error_code copyAt(int srcParent, const char* srcName, int dstParent, const char* dstName) {
    struct stat st {};
    if (fstatat(srcParent, srcName, &st, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
    bool root = geteuid() == 0;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (S_ISLNK(st.st_mode)) {
        // readlinkat writes no terminator, so room is kept for one. For a target of 5 bytes the
        // buffer has 7, 6 are offered, n is 5 and the NUL goes to index 5.
        std::vector<char> target(static_cast<std::size_t>(st.st_size) + 2);
        ssize_t n = readlinkat(srcParent, srcName, target.data(), target.size() - 1);
        if (n < 0) return lastError();
        target[static_cast<std::size_t>(n)] = 0;
        if (symlinkat(target.data(), dstParent, dstName) != 0) return lastError();
        if (root) (void)fchownat(dstParent, dstName, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
        (void)utimensat(dstParent, dstName, times, AT_SYMLINK_NOFOLLOW);
        return {};
    }
    if (S_ISREG(st.st_mode)) {
        FileDescriptor in(openat(srcParent, srcName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in.valid()) return lastError();
        // O_EXCL refuses a destination that already exists, and 0600 keeps the unfinished copy to
        // its owner until the final mode is set.
        FileDescriptor out(
            openat(dstParent, dstName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid()) return lastError();
        if (auto ec = copyData(in.get(), out.get())) return ec;
        // The order matters: changing the owner can clear the set-user and set-group bits, so the
        // mode follows it, and the times come last because writing has moved them.
        if (root) (void)fchown(out.get(), st.st_uid, st.st_gid);
        (void)fchmod(out.get(), st.st_mode & 07777);
        (void)futimens(out.get(), times);
        return {};
    }
    if (S_ISDIR(st.st_mode)) {
        // Made with 0700 so that entries can be added even when the source folder is read-only,
        // say 0555. That mode, and the times that adding entries disturbs, are set once the folder
        // is filled.
        if (mkdirat(dstParent, dstName, 0700) != 0) return lastError();
        FileDescriptor src(openat(srcParent, srcName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!src.valid()) return lastError();
        FileDescriptor dst(openat(dstParent, dstName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dst.valid()) return lastError();
        std::vector<Name> names;
        if (!listNames(src.get(), names)) return lastError();
        for (const Name& n : names)
            if (auto ec = copyAt(src.get(), n.name.c_str(), dst.get(), n.name.c_str())) return ec;
        if (root) (void)fchown(dst.get(), st.st_uid, st.st_gid);
        (void)fchmod(dst.get(), st.st_mode & 07777);
        (void)futimens(dst.get(), times);
        return {};
    }
    if (S_ISFIFO(st.st_mode)) {
        if (mkfifoat(dstParent, dstName, st.st_mode & 07777) != 0) return lastError();
        return {};
    }
    // Sockets and device nodes end here, and one of them inside a folder fails the copy of the
    // whole folder.
    return std::make_error_code(std::errc::operation_not_supported);
}

// Sums file sizes below folders on the file workers. Every call is a job with its own queue of
// folders; the caller works on its own job too, so a call never waits on workers busy elsewhere,
// and where there are no workers (a forked child) it walks alone. A folder is opened relative to
// its parent's descriptor, so no path grows with the depth and a deep folder counts like any other.
class SizeWalk {
public:
    // The total below each root, all walked in one job.
    static std::vector<FileManager::Contents> totals(const std::vector<std::string>& roots) {
        auto job = std::make_shared<Job>(roots.size());
        // Filled in reverse because work is taken from the back: with three roots, index 0 is
        // walked first.
        std::vector<Pending> todo;
        for (std::size_t i = roots.size(); i-- > 0;)
            todo.push_back(Pending{nullptr, roots[i], i});
        if (!FileWorkers::available()) {
            while (!todo.empty()) {
                Pending next = std::move(todo.back());
                todo.pop_back();
                sumFolder(*job, next, todo);
            }
        } else {
            // The caller empties its own stack, then takes what the queue holds. It may finish
            // only when the queue is empty and active is 0, since a helper still walking can queue
            // more folders.
            drainLocal(job, todo);
            std::unique_lock lock(job->mutex);
            for (;;) {
                if (!job->queue.empty()) {
                    takeOne(job, lock);
                    continue;
                }
                if (job->active == 0) break;
                job->changed.wait(lock);
            }
        }
        // Helpers add their sums before lowering active under the mutex, and the caller read
        // active under that mutex, so these loads see every sum although the additions are
        // relaxed.
        std::vector<FileManager::Contents> out(roots.size());
        for (std::size_t i = 0; i < roots.size(); ++i)
            out[i] = {job->totals[i].load(), job->entries[i].load()};
        return out;
    }

private:
    // A folder still to list: its name in the open parent, or the starting path when there is none.
    struct Pending {
        // Shared by the waiting subfolders of one folder; the descriptor closes when the last of
        // them is done.
        std::shared_ptr<const FileDescriptor> parent;
        std::string name;
        std::size_t root; // whose total the folder adds to
    };

    // Held by shared pointer: a helper that starts after the call has returned still finds a live
    // job, sees an empty queue and leaves. The mutex guards queue and active.
    struct Job {
        explicit Job(std::size_t roots) : totals(roots), entries(roots) {}
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Pending> queue;
        // The queue's size, readable without the lock; a stale value only makes a hand-over come
        // earlier or later.
        std::atomic<std::size_t> queued{0};
        int active = 0;
        std::vector<std::atomic<std::int64_t>> totals;
        std::vector<std::atomic<std::int64_t>> entries;
    };

    // Lists one folder: files are added to the job's total, subfolders go on `todo`.
    static void sumFolder(Job& job, const Pending& folder, std::vector<Pending>& todo) {
        // Only the starting folder may be reached through a link.
        int f = folder.parent ? ::openat(folder.parent->get(), folder.name.c_str(),
                                         O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)
                              : ::open(folder.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that cannot be opened adds nothing, though its parent has already counted it as
        // an entry. An empty root path fails here too and yields zeros.
        if (f < 0) return;
        FileDescriptor owned(f);
        std::shared_ptr<const FileDescriptor> shared;
        char buffer[32 * 1024];
        std::int64_t sum = 0;
        std::int64_t count = 0;
        for (;;) {
            ssize_t n = getdents64(f, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t pos = 0; pos < n;) {
                auto* d = reinterpret_cast<struct dirent64*>(buffer + pos);
                pos += d->d_reclen;
                const char* nm = d->d_name;
                if (nm[0] == '.' && (nm[1] == 0 || (nm[1] == '.' && nm[2] == 0))) continue;
                ++count;
                bool isDir = d->d_type == DT_DIR;
                // A known folder costs no statx, and folder sizes are left out of the sum. Where
                // the file system gives no type, statx supplies it. A link adds its own length,
                // not its target's size.
                if (!isDir) {
                    struct statx sx {};
                    unsigned mask = STATX_SIZE | (d->d_type == DT_UNKNOWN ? STATX_TYPE : 0u);
                    if (statx(f, nm, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0) continue;
                    if (d->d_type == DT_UNKNOWN && S_ISDIR(sx.stx_mode))
                        isDir = true;
                    else
                        sum += static_cast<std::int64_t>(sx.stx_size);
                }
                if (isDir) {
                    // The descriptor stays open while a subfolder still needs it.
                    if (!shared) shared = std::make_shared<const FileDescriptor>(std::move(owned));
                    todo.push_back(Pending{shared, nm, folder.root});
                }
            }
        }
        job.totals[folder.root].fetch_add(sum, std::memory_order_relaxed);
        job.entries[folder.root].fetch_add(count, std::memory_order_relaxed);
    }

    // Works through a local stack, handing its older half to the job's queue whenever that runs
    // low, so idle workers always find something.
    static void drainLocal(const std::shared_ptr<Job>& job, std::vector<Pending>& todo) {
        const std::size_t low = FileWorkers::count() + 1;
        while (!todo.empty()) {
            if (todo.size() > 1 && job->queued.load(std::memory_order_relaxed) < low) {
                // The front of the stack holds the folders found earliest, often those with the
                // most below them. Of five waiting, two are given away and three kept; a single
                // one is never given.
                std::size_t give = todo.size() / 2;
                {
                    std::lock_guard lock(job->mutex);
                    for (std::size_t i = 0; i < give; ++i)
                        job->queue.push_back(std::move(todo[i]));
                    job->queued.store(job->queue.size(), std::memory_order_relaxed);
                }
                todo.erase(todo.begin(), todo.begin() + static_cast<std::ptrdiff_t>(give));
                for (std::size_t i = 0; i < std::min<std::size_t>(give, FileWorkers::count()); ++i)
                    FileWorkers::submit([job] { help(job); });
                job->changed.notify_one();
            }
            Pending next = std::move(todo.back());
            todo.pop_back();
            sumFolder(*job, next, todo);
        }
    }

    // Called with the job's lock held and a folder queued; returns with the lock held again.
    static void takeOne(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>& lock) {
        // Taking the folder and raising active happen under one hold of the lock; otherwise the
        // caller could see an empty queue with nobody active and return while this folder is still
        // unlisted.
        std::vector<Pending> local;
        local.push_back(std::move(job->queue.back()));
        job->queue.pop_back();
        job->queued.store(job->queue.size(), std::memory_order_relaxed);
        ++job->active;
        // drainLocal locks the same mutex when it hands folders over, so holding it here would
        // deadlock.
        lock.unlock();
        drainLocal(job, local);
        lock.lock();
        --job->active;
    }

    // Runs on a file worker until the queue is empty. The helper that then finds nobody active
    // wakes the caller, which checks both conditions again for itself.
    static void help(const std::shared_ptr<Job>& job) {
        std::unique_lock lock(job->mutex);
        while (!job->queue.empty())
            takeOne(job, lock);
        if (job->active == 0) job->changed.notify_all();
    }
};

} // namespace

FileManager& FileManager::defaultManager() {
    static FileManager manager;
    return manager;
}

// Follows links, so the stamp of a link describes its target. Device and inode tell which item it
// is; a changed size or modification time shows that it was altered.
std::optional<FileManager::Stamp> FileManager::stampOfItem(const std::string& path) const {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                 static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// Looks through links: a link whose target is gone does not exist here, though itemExists finds
// it.
bool FileManager::fileExists(const std::string& path) const {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileManager::isRegularFile(const std::string& path) const {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileManager::fileExists(const std::string& path, bool& isDirectory) const {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        isDirectory = false;
        return false;
    }
    isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool FileManager::itemExists(const std::string& path) const {
    struct stat st {};
    if (path.empty()) return false;
    if (::lstat(path.c_str(), &st) == 0) return true;
    // Only an errno saying that the path leads nowhere counts as absence. After EACCES, say, the
    // item may well be there, so the answer is true.
    return errno != ENOENT && errno != ENOTDIR;
}

bool FileManager::isSymbolicLink(const std::string& path) const {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::string> FileManager::destinationOfSymbolicLink(const std::string& path) const {
    if (path.empty()) return std::nullopt;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    // readlink cuts a long target without an error. A result that fills the buffer may have been
    // cut, so it is refused rather than returned as a shortened path.
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    return target;
}

std::optional<std::uint64_t> FileManager::linkCount(const std::string& path) const {
    struct stat st {};
    if (path.empty() || path.find('\0') != std::string::npos || ::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_nlink);
}

// One statx answers both questions, about a link itself and not its target. The returned mask is
// checked because a file system may leave the link count unfilled; a count of 2 or more means
// shared.
std::optional<FileManager::Sharing> FileManager::sharingOf(const std::string& path) const {
    struct statx sx {};
    if (path.empty() || path.find('\0') != std::string::npos ||
        ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_NLINK, &sx) != 0 ||
        !(sx.stx_mask & STATX_NLINK))
        return std::nullopt;
    return Sharing{sx.stx_nlink > 1, FileDescriptor::isMountRoot(sx)};
}

bool FileManager::isMountRoot(const std::string& path) const {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    // O_PATH needs no read permission on the item, and with O_NOFOLLOW it opens a link itself. A
    // failed open gives an empty descriptor, which answers false.
    return FileDescriptor(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)).isMountRoot();
}

std::optional<std::string> FileManager::resolvingSymlinksInPath(const std::string& path) const {
    if (path.empty()) return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

// Judges by the folder, since taking an entry out writes to the folder and not to the item, whose
// own mode plays no part. What a folder to be deleted holds is not examined.
bool FileManager::isDeletableFile(const std::string& path) const {
    std::string folder, name;
    if (!splitPath(path, folder, name)) return false;
    struct stat item {};
    struct stat parent {};
    if (::lstat((folder + "/" + name).c_str(), &item) != 0) return false;
    if (::stat(folder.c_str(), &parent) != 0) return false;
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
    uid_t me = geteuid();
    // A sticky folder lets only the owners (and root) take entries out.
    if ((parent.st_mode & S_ISVTX) && me != 0 && me != item.st_uid && me != parent.st_uid) return false;
    return true;
}

std::error_code FileManager::removeItem(const URL& url) const {
    if (!url.isFileURL()) return std::make_error_code(std::errc::invalid_argument);
    return removeItem(url.path());
}

std::error_code FileManager::removeItem(const std::string& path) const {
    std::string folder, name;
    // "/a/b/.." names "/a", not an entry "..": removing it relative to "/a/b" would take "/a".
    if (!splitPath(path, folder, name) || !isEntryName(name))
        return std::make_error_code(std::errc::invalid_argument);
    FileDescriptor parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) return lastError();
    return FolderDescriptor::removeItemAt(parent.get(), name);
}

// Gives one result per name, at the same index, and goes on after a failed name. The folder is
// opened once; if that fails, every name gets that error. With listed empty no stamps are checked,
// and a stamp of type none leaves out the check for its name alone.
std::vector<std::error_code> FileManager::removeItems(const std::string& folder,
                                                      const std::vector<std::string>& names,
                                                      const std::vector<ItemStamp>& listed,
                                                      const std::function<void(std::size_t)>& onEntry,
                                                      RemovedNames* removedNames) const {
    std::vector<std::error_code> results(names.size());
    // Stamps that do not pair with the names would leave some unchecked, or check one against
    // another's: nothing is removed.
    if (!listed.empty() && listed.size() != names.size()) {
        std::fill(results.begin(), results.end(), std::make_error_code(std::errc::invalid_argument));
        return results;
    }
    FolderDescriptor parent;
    const std::error_code opened = FolderDescriptor::open(folder, parent);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::function<void()> entered;
        if (onEntry) entered = [&onEntry, i] { onEntry(i); };
        if (opened) {
            results[i] = opened;
        } else if (!isEntryName(names[i])) {
            results[i] = std::make_error_code(std::errc::invalid_argument);
        } else if (!listed.empty() && listed[i].type != ItemStamp::Type::none) {
            results[i] = parent.removeListed(names[i], listed[i], entered, removedNames);
        } else {
            results[i] = parent.removeItem(names[i], entered);
        }
    }
    return results;
}

std::error_code FileManager::checkListedItem(const std::string& path, const ItemStamp& listed) const {
    if (path.empty()) return std::make_error_code(std::errc::invalid_argument);
    return FolderDescriptor::checkListedAt(AT_FDCWD, path, listed);
}

std::error_code FileManager::moveItem(const URL& source, const URL& destination) const {
    if (!source.isFileURL() || !destination.isFileURL())
        return std::make_error_code(std::errc::invalid_argument);
    return moveItem(source.path(), destination.path());
}

// Renames where it can; only when the two paths lie on different file systems does it copy and
// then remove the source. The source is not touched until the copy is complete. If that last
// removal fails, its error is returned and the copy stays.
std::error_code FileManager::moveItem(const std::string& source, const std::string& destination) const {
    std::string srcFolder, srcName, dstFolder, dstName;
    if (!splitPath(source, srcFolder, srcName) || !splitPath(destination, dstFolder, dstName))
        return std::make_error_code(std::errc::invalid_argument);
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return lastError();
    // The flag makes check and rename one step, so a destination that already exists gives EEXIST
    // and is not replaced.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return {};
    // EINVAL also comes from moving a folder into itself; the plain rename then fails with it
    // again, and that errno is what the test for EXDEV sees.
    if (errno == EINVAL) {
        // File systems without the no-replace flag: check, then rename.
        if (::lstat(destination.c_str(), &st) == 0) return std::make_error_code(std::errc::file_exists);
        if (::rename(source.c_str(), destination.c_str()) == 0) return {};
    }
    if (errno != EXDEV) return lastError();
    FileDescriptor srcParent(::open(srcFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!srcParent.valid()) return lastError();
    FileDescriptor dstParent(::open(dstFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dstParent.valid()) return lastError();
    if (fstatat(dstParent.get(), dstName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return std::make_error_code(std::errc::file_exists);
    if (auto ec = copyAt(srcParent.get(), srcName.c_str(), dstParent.get(), dstName.c_str())) {
        if (fstatat(dstParent.get(), dstName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            (void)FolderDescriptor::removeItemAt(dstParent.get(), dstName);
        return ec;
    }
    return FolderDescriptor::removeItemAt(srcParent.get(), srcName);
}

std::error_code FileManager::createDirectory(const URL& url, bool withIntermediateDirectories) const {
    if (!url.isFileURL()) return std::make_error_code(std::errc::invalid_argument);
    return createDirectory(url.path(), withIntermediateDirectories);
}

std::error_code FileManager::createDirectory(const std::string& path,
                                             bool withIntermediateDirectories) const {
    if (path.empty()) return std::make_error_code(std::errc::invalid_argument);
    if (!withIntermediateDirectories)
        return ::mkdir(path.c_str(), 0777) == 0 ? std::error_code() : lastError();
    // Makes each prefix that ends before a slash. For "/a//b" these are "", "/a", "/a/" and
    // "/a//b"; the first and third are skipped, the others made in turn.
    std::string partial;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        partial = path.substr(0, slash);
        pos = slash + 1;
        if (partial.empty() || partial.back() == '/') continue;
        if (::mkdir(partial.c_str(), 0777) != 0) {
            // With intermediates, a folder already there, or a link to one, is accepted; anything
            // else in the way fails as file_exists.
            if (errno != EEXIST) return lastError();
            struct stat st {};
            if (::stat(partial.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return std::make_error_code(std::errc::file_exists);
        }
    }
    return {};
}

std::optional<std::vector<URL>>
FileManager::contentsOfDirectory(const URL& url, const std::optional<std::vector<URLResourceKey>>& keys,
                                 DirectoryEnumerationOptions options, std::error_code* error) const {
    if (!url.isFileURL()) {
        if (error) *error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    std::error_code failure;
    // The handler keeps the error and returns false, which ends the walk. nextObject then simply
    // yields nothing, as at a normal end, so failure has to be tested after the loop; a partial
    // list is dropped.
    DirectoryEnumerator walk(url, keys, options | DirectoryEnumerationOptions::skipsSubdirectoryDescendants,
                             [&](const URL&, const std::error_code& ec) {
                                 failure = ec;
                                 return false;
                             });
    std::vector<URL> urls;
    while (auto next = walk.nextObject())
        urls.push_back(std::move(*next));
    if (failure) {
        if (error) *error = failure;
        return std::nullopt;
    }
    return urls;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const std::string& path,
                                                                         std::error_code* error) const {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<Name> names;
    if (!fd.valid() || !listNames(fd.get(), names)) {
        if (error) *error = lastError();
        return std::nullopt;
    }
    std::vector<std::string> out;
    out.reserve(names.size());
    for (auto& n : names)
        out.push_back(std::move(n.name));
    std::sort(out.begin(), out.end());
    return out;
}

std::unique_ptr<DirectoryEnumerator>
FileManager::enumerator(const URL& url, std::optional<std::vector<URLResourceKey>> keys,
                        DirectoryEnumerationOptions options,
                        DirectoryEnumerator::ErrorHandler errorHandler) const {
    if (!url.isFileURL()) return nullptr;
    return std::make_unique<DirectoryEnumerator>(url, std::move(keys), options, std::move(errorHandler));
}

std::vector<FileManager::Contents> FileManager::folderContents(const std::vector<URL>& folders) const {
    std::vector<std::string> roots;
    roots.reserve(folders.size());
    // An empty path holds the place of a URL that is no file URL. It cannot be opened and counts
    // as zero, so results stay aligned with folders.
    for (const URL& folder : folders)
        roots.push_back(folder.isFileURL() ? folder.path() : std::string());
    return SizeWalk::totals(roots);
}

std::vector<std::int64_t> FileManager::totalFileSizes(const std::vector<URL>& folders) const {
    std::vector<std::int64_t> sizes;
    sizes.reserve(folders.size());
    for (const Contents& c : folderContents(folders))
        sizes.push_back(c.size);
    return sizes;
}

std::int64_t FileManager::totalFileSize(const URL& folder) const {
    if (!folder.isFileURL()) return 0;
    return SizeWalk::totals({folder.path()}).front().size;
}

namespace {

// Bytes outside A to Z stay as they are, whatever the locale, so UTF-8 sequences pass unchanged.
// 'C' is 67, and 67 - 65 + 97 = 99 is 'c'.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// A write may take fewer bytes than offered: of 100, with 60 taken, the last 40 go round again. On
// false, errno tells why.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

// Corrects only the last name; the folder must already be spelled right. A path that exists or has
// no match comes back unchanged. With "README" and "Readme" present, "/x/readme" gives
// "/x/README", the first in the sorted listing, and a bare "readme" gives "./README".
std::string FileManager::pathMatchingCase(const std::string& path) const {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
    std::string folder, name;
    if (!splitPath(path, folder, name)) return path;
    std::optional<std::vector<std::string>> names = contentsOfDirectory(folder);
    if (!names) return path;
    for (const std::string& entry : *names)
        if (equalIgnoringAsciiCase(entry, name)) return (folder == "/" ? "" : folder) + "/" + entry;
    return path;
}

namespace {

// Opens the regular file at the path for reading; a pipe would hold the open until a writer came,
// so nothing waits, and whatever is not a regular file is closed again.
FileDescriptor openRegularFile(const std::string& path, struct stat& st) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // The type is checked on the open descriptor, so it is that of the very file to be read, links
    // followed. Callers may use st only when the returned descriptor is valid.
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileDescriptor();
    return fd;
}

} // namespace

std::optional<FileManager::FileHead> FileManager::headOfRegularFile(const std::string& path,
                                                                    std::size_t count) const {
    struct stat st {};
    FileDescriptor fd = openRegularFile(path, st);
    if (!fd.valid()) return std::nullopt;
    return FileHead{fd.read(count), static_cast<std::int64_t>(st.st_size)};
}

std::optional<std::string> FileManager::contentsAtPath(const std::string& path) const {
    struct stat st {};
    FileDescriptor fd = openRegularFile(path, st);
    if (!fd.valid()) return std::nullopt;
    std::string out;
    // The size only reserves memory. Files such as those in /proc can report 0 and still have
    // content, so reading goes on until the end of the file.
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) return out;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Readers find the old content or the new, never a mixture: the data goes to a temporary file that
// is then renamed over the path. It lies in the same folder because rename cannot cross file
// systems. Links and other items that are not regular files are refused; a new file gets 0600.
std::error_code FileManager::replaceContents(const std::string& path, std::string_view data) const {
    std::string folder, name;
    if (!splitPath(path, folder, name)) return std::make_error_code(std::errc::invalid_argument);
    mode_t mode = 0600;
    struct stat old {};
    const bool existed = ::lstat(path.c_str(), &old) == 0;
    if (existed) {
        if (!S_ISREG(old.st_mode)) return std::make_error_code(std::errc::invalid_argument);
        mode = old.st_mode & 07777;
    }
    // For "/d/app.conf" the template is "/d/.app.conf.XXXXXX"; mkostemp fills in the six X in
    // place, so the string then holds the real name for the rename or the unlink.
    std::string temporary = (folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) return lastError();
    std::error_code failure;
    // Root rewriting a user's file hands it back to its owner.
    if (existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)::fchown(fd.get(), old.st_uid, old.st_gid);
    // The mode follows the owner change, which can clear set-id bits. fsync comes before the
    // rename, so that after a crash the name does not lead to data that never reached the disk.
    if (::fchmod(fd.get(), mode) != 0 || !writeAll(fd.get(), data) || ::fsync(fd.get()) != 0)
        failure = lastError();
    if (!failure && ::rename(temporary.c_str(), path.c_str()) != 0) failure = lastError();
    if (failure) {
        ::unlink(temporary.c_str());
        return failure;
    }
    // The rename itself reaches the disk with the folder.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) (void)::fsync(dir.get());
    return {};
}

std::error_code FileManager::removeRegularFile(const std::string& path) const {
    std::string folder, name;
    if (!splitPath(path, folder, name)) return std::make_error_code(std::errc::invalid_argument);
    FileDescriptor parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) return lastError();
    struct stat st {};
    // Examines the entry itself, so a link is refused and not followed to its target; the error
    // codes tell folder, link and other kinds apart.
    if (fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
    if (S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::is_a_directory);
    if (S_ISLNK(st.st_mode)) return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    if (!S_ISREG(st.st_mode)) return std::make_error_code(std::errc::invalid_argument);
    // unlinkat without AT_REMOVEDIR never takes a folder, even one swapped in since the check.
    return unlinkat(parent.get(), name.c_str(), 0) == 0 ? std::error_code() : lastError();
}
