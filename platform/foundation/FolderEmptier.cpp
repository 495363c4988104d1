#include "platform/foundation/FolderEmptier.hpp"

#include "platform/foundation/ResourceReading.hpp"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_set>

namespace {

std::error_code errorOf(int e) {
    return std::error_code(e, std::generic_category());
}

std::error_code lastError() {
    return errorOf(errno);
}

// Levels below the folder emptied; a deeper tree is refused rather than walked without end.
constexpr std::size_t kMaxDepth = 512;
// What one read of a folder takes: some hundreds of entries.
constexpr std::size_t kBatchBytes = 32 * 1024;

// Held levels of the walks of users other than root, together: a quarter of the process's
// descriptors at most, so that however many such walks run, root's connections find descriptors.
// A walk beyond the share holds no more levels than the one it works in and its parent, and goes
// on by reopening.
std::atomic<std::size_t> othersHeld{0};

std::size_t othersShare() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX / 2 : static_cast<std::size_t>(limit.rlim_cur / 4);
}

bool takeShare() {
    const std::size_t share = othersShare();
    std::size_t held = othersHeld.load();
    do {
        if (held >= share) return false;
    } while (!othersHeld.compare_exchange_weak(held, held + 1));
    return true;
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The file systems whose listing places hold from one open of a folder to the next: hashes or
// offsets kept in the folder itself. A FUSE passthrough or an overlay numbers a listing anew at
// each open, and so did tmpfs before Linux 6.6.
bool keepsListingPlaces(long type) {
    switch (static_cast<unsigned long>(type)) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

bool sameTime(const struct statx_timestamp& a, const struct statx_timestamp& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

struct FolderEmptier::Level {
    std::string name;                    // in the level above; the folder's own name for the first
    std::uint64_t inode = 0;             // as the walk saw it
    std::uint64_t birth = 0;             // read as the walk first goes below it; 0 where none is kept
    struct statx_timestamp changedAt {}; // its status-change time as the walk last went below it
    bool noted = false;                  // birth and changedAt read
    FileDescriptor fd;                   // closed while the walk is two levels below one not pinned
    std::unique_ptr<char[]> batch;
    std::size_t filled = 0; // bytes of the batch read
    std::size_t at = 0;     // the next entry in it
    off_t resume = 0;       // the place in the listing after the last entry taken
    bool seek = false;      // opened again: its listing goes on from `resume` at the next read
    bool ended = false;     // listed to its end
    bool stopped = false;   // nothing more is taken from it
    bool leftSome = false;  // something in it is left, so it stays
    bool unread = false;    // its listing could not be read to the end
    bool shared = false;    // holds a place of the others' share
    // A folder in it that the walk was in and found moved away, looked at once it is open again.
    std::string away;
    std::uint64_t awayInode = 0;
    // What was left in it, skipped when its listing is read again from the start.
    std::unordered_set<std::string> left;
};

FolderEmptier::FolderEmptier(Opener open, dev_t device, const FolderDescriptor::Removal& how)
    : open_(open), device_(device), how_(how), forOther_(how.requester && *how.requester != 0) {}

FolderEmptier::~FolderEmptier() {
    for (Level& level : levels_)
        release(level);
}

std::error_code FolderEmptier::remove(int parent, const std::string& name, std::uint64_t inode,
                                      FileDescriptor folder) {
    if (forOther_) {
        struct stat st {};
        if (::fstat(folder.get(), &st) != 0) return lastError();
        // The folder listed itself goes only when nothing in it is taken: when it is empty.
        if (!owns(st.st_uid)) return errorOf(EPERM);
        if (!FolderDescriptor::isClosedFor(st, *how_.requester))
            return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? std::error_code() : lastError();
    }
    parent_ = parent;
    struct statfs fs {};
    if (::fstatfs(folder.get(), &fs) == 0) {
        keepsPlaces_ = keepsListingPlaces(fs.f_type);
        copiesUp_ = static_cast<unsigned long>(fs.f_type) == OVERLAYFS_SUPER_MAGIC;
    }
    levels_.clear();
    levels_.reserve(kHeldLevels + 2);
    levels_.emplace_back();
    levels_.back().name = name;
    levels_.back().inode = inode;
    levels_.back().fd = std::move(folder);
    while (!levels_.empty()) {
        const std::size_t at = levels_.size() - 1;
        if (!levels_[at].fd.valid()) {
            reopenFromAbove(at);
            continue;
        }
        if (at > 0 && !levels_[at - 1].fd.valid()) {
            reopenParent(at);
            continue;
        }
        if (!levels_[at].away.empty()) {
            lookAtAway(at);
            continue;
        }
        Entry entry{};
        if (!next(levels_[at], entry)) {
            finish();
            continue;
        }
        if (how_.onEntry) how_.onEntry();
        if (!standsInPlace(at)) continue;
        take(at, entry);
    }
    return changed_ ? ItemStamp::changed() : first_;
}

bool FolderEmptier::next(Level& level, Entry& entry) {
    for (;;) {
        if (level.stopped) return false;
        if (level.at >= level.filled) {
            if (level.ended) return false;
            if (level.seek) {
                if (::lseek(level.fd.get(), level.resume, SEEK_SET) < 0) {
                    keep(lastError());
                    level.stopped = level.leftSome = level.unread = true;
                    return false;
                }
                level.seek = false;
            }
            if (!level.batch) level.batch = std::make_unique<char[]>(kBatchBytes);
            const ssize_t n = ::getdents64(level.fd.get(), level.batch.get(), kBatchBytes);
            if (n < 0) {
                if (errno == EINTR) continue;
                keep(lastError());
                level.stopped = level.leftSome = level.unread = true;
                return false;
            }
            level.filled = static_cast<std::size_t>(n);
            level.at = 0;
            if (n == 0) {
                level.ended = true;
                level.batch.reset();
                return false;
            }
        }
        const auto* d = reinterpret_cast<const struct dirent64*>(level.batch.get() + level.at);
        level.at += d->d_reclen;
        level.resume = d->d_off;
        if (isDotOrDotDot(d->d_name)) continue;
        if (!level.left.empty() && level.left.count(d->d_name)) continue;
        entry = {d->d_name, d->d_type};
        return true;
    }
}

bool FolderEmptier::standsInPlace(std::size_t at) {
    const int holder = at == 0 ? parent_ : levels_[at - 1].fd.get();
    struct stat st {};
    if (::fstatat(holder, levels_[at].name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int failure = errno;
        if (failure == ENOENT) {
            // Moved away or removed by another: what it still holds stays where it now is.
            if (at == 0) keep(errorOf(failure));
            drop(at);
            return false;
        }
        abandon(at, errorOf(failure));
        return false;
    }
    if (st.st_dev != device_ || st.st_ino != levels_[at].inode) {
        giveUp(at);
        return false;
    }
    return true;
}

void FolderEmptier::take(std::size_t at, const Entry& entry) {
    const int folder = levels_[at].fd.get();
    bool isFolder = entry.type == DT_DIR || entry.type == DT_UNKNOWN;
    struct stat st {};
    if (forOther_ || isFolder) {
        if (::fstatat(folder, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int failure = errno;
            keep(errorOf(failure));
            if (failure != ENOENT) leave(at, entry.name, isFolder);
            return;
        }
        isFolder = S_ISDIR(st.st_mode);
        if (!owns(st.st_uid)) {
            keep(errorOf(EPERM));
            leave(at, entry.name, isFolder);
            return;
        }
    }
    if (isFolder) {
        enter(at, entry.name, st.st_ino);
        return;
    }
    if (::unlinkat(folder, entry.name, 0) == 0) return;
    const int failure = errno;
    // A folder in the place of what was listed is not what was asked to go.
    keep(failure == EISDIR ? ItemStamp::changed() : errorOf(failure));
    if (failure != ENOENT) leave(at, entry.name, failure == EISDIR);
}

void FolderEmptier::enter(std::size_t at, const std::string& name, std::uint64_t inode) {
    if (levels_.size() >= kMaxDepth) {
        keep(errorOf(ELOOP));
        leave(at, name, true);
        return;
    }
    const int folder = levels_[at].fd.get();
    FileDescriptor child;
    if (auto ec = open_(folder, name.c_str(), device_, inode, 0, child)) {
        keep(ec);
        leave(at, name, true);
        return;
    }
    if (forOther_) {
        // Judged by the folder opened, whatever stood at the name when it was looked at.
        struct stat st {};
        if (::fstat(child.get(), &st) != 0 || !owns(st.st_uid)) {
            keep(errorOf(EPERM));
            leave(at, name, true);
            return;
        }
        if (!FolderDescriptor::isClosedFor(st, *how_.requester)) {
            // Nothing in it is taken; it goes only when it is empty.
            child.reset();
            if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
                keep(lastError());
                leave(at, name, true);
            }
            return;
        }
    }
    // Copied up now, the folder is not made again in the upper layer of the level above while
    // the walk is below.
    if (copiesUp_) (void)::fchown(child.get(), static_cast<uid_t>(-1), static_cast<gid_t>(-1));
    note(levels_[at]);
    holdOrClose(at);
    levels_.emplace_back();
    levels_.back().name = name;
    levels_.back().inode = inode;
    levels_.back().fd = std::move(child);
}

void FolderEmptier::note(Level& level) {
    struct statx sx {};
    const unsigned mask = STATX_CTIME | (level.noted ? 0u : STATX_BTIME);
    if (::statx(level.fd.get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) return;
    if (!level.noted) level.birth = resource_detail::birthOf(sx, level.fd.get(), "");
    level.changedAt = (sx.stx_mask & STATX_CTIME) ? sx.stx_ctime : statx_timestamp{};
    level.noted = true;
}

std::error_code FolderEmptier::asLeft(const Level& level, int fd) const {
    if (!level.noted || level.birth != 0) return {};
    // Without a birth, a folder made again under the freed number is told apart by this alone.
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_CTIME, &sx) != 0) return lastError();
    if (!(sx.stx_mask & STATX_CTIME) || !sameTime(sx.stx_ctime, level.changedAt)) return ItemStamp::changed();
    return {};
}

bool FolderEmptier::pinned(std::size_t at) const {
    return at == 0 || (at < kHeldLevels && (!forOther_ || levels_[at].shared));
}

void FolderEmptier::holdOrClose(std::size_t at) {
    Level& level = levels_[at];
    if (forOther_ && at != 0 && at < kHeldLevels && !level.shared) level.shared = takeShare();
    // The level stays open as the parent of the one entered; the one above it only when pinned.
    if (at > 0 && !pinned(at - 1)) close(levels_[at - 1]);
}

void FolderEmptier::close(Level& level) {
    level.fd.reset();
    level.batch.reset();
    level.filled = level.at = 0;
}

void FolderEmptier::release(Level& level) {
    if (level.shared) othersHeld.fetch_sub(1);
    level.shared = false;
}

void FolderEmptier::finish() {
    const std::size_t at = levels_.size() - 1;
    if (!standsInPlace(at)) return;
    Level done = std::move(levels_.back());
    levels_.pop_back();
    release(done);
    done.fd.reset();
    if (levels_.empty()) {
        // The folder asked for: its caller names it when it stays.
        if (::unlinkat(parent_, done.name.c_str(), AT_REMOVEDIR) != 0) keep(lastError());
        return;
    }
    const std::size_t up = at - 1;
    const int holder = levels_[up].fd.get();
    // Back in a level it went below: it must still be the folder it left.
    if (auto ec = asLeft(levels_[up], holder)) {
        if (ec == ItemStamp::changed()) {
            giveUp(up);
        } else {
            keep(ec);
            leave(up, done.name, true);
        }
        return;
    }
    if (::unlinkat(holder, done.name.c_str(), AT_REMOVEDIR) == 0) return;
    keep(lastError());
    // A folder that stays only for what was left in it is named by what was left; one whose
    // listing could not be read to the end is named itself.
    if (!done.leftSome || done.unread) {
        leave(up, done.name, true);
    } else {
        levels_[up].leftSome = true;
        if (!keepsPlaces_) levels_[up].left.insert(done.name);
    }
}

void FolderEmptier::reopenParent(std::size_t at) {
    Level& above = levels_[at - 1];
    FileDescriptor fd;
    std::error_code ec = open_(levels_[at].fd.get(), "..", device_, above.inode, above.birth, fd);
    if (!ec) ec = asLeft(above, fd.get());
    if (ec == ItemStamp::changed()) {
        // The level is no longer in the folder it was in: moved away, it is left where it now is,
        // and the folder above is looked for at its name.
        above.away = levels_[at].name;
        above.awayInode = levels_[at].inode;
        drop(at);
        return;
    }
    if (ec) {
        abandon(at, ec);
        return;
    }
    adopt(at - 1, std::move(fd));
}

void FolderEmptier::lookAtAway(std::size_t at) {
    Level& level = levels_[at];
    const std::string name = std::move(level.away);
    level.away.clear();
    struct stat st {};
    if (::fstatat(level.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    // Whatever stands at its name now is not what the walk went into.
    if (st.st_dev != device_ || st.st_ino != level.awayInode) changed_ = true;
    leave(at, name, S_ISDIR(st.st_mode));
}

void FolderEmptier::reopenFromAbove(std::size_t at) {
    std::size_t held = at;
    while (!levels_[held].fd.valid())
        --held;
    for (std::size_t i = held + 1; i <= at; ++i) {
        FileDescriptor fd;
        std::error_code ec = open_(levels_[i - 1].fd.get(), levels_[i].name.c_str(), device_,
                                   levels_[i].inode, levels_[i].birth, fd);
        if (!ec) ec = asLeft(levels_[i], fd.get());
        if (ec == std::errc::no_such_file_or_directory) {
            drop(i);
            return;
        }
        if (ec == ItemStamp::changed()) {
            giveUp(i);
            return;
        }
        if (ec) {
            abandon(i, ec);
            return;
        }
        if (i >= held + 2 && !pinned(i - 2)) close(levels_[i - 2]);
        adopt(i, std::move(fd));
    }
}

void FolderEmptier::adopt(std::size_t at, FileDescriptor fd) {
    Level& level = levels_[at];
    level.fd = std::move(fd);
    // A fresh descriptor lists from the start: where places hold, from where the listing was left.
    level.seek = keepsPlaces_ && level.resume != 0;
    if (!forOther_) return;
    struct stat st {};
    if (::fstat(level.fd.get(), &st) != 0 || !FolderDescriptor::isClosedFor(st, *how_.requester)) {
        keep(errorOf(EPERM));
        level.stopped = level.leftSome = true;
        leave(at - 1, level.name, true);
    }
}

void FolderEmptier::drop(std::size_t from) {
    while (levels_.size() > from) {
        release(levels_.back());
        levels_.pop_back();
    }
}

void FolderEmptier::abandon(std::size_t at, std::error_code ec) {
    keep(ec);
    if (at > 0) leave(at - 1, levels_[at].name, true);
    drop(at);
}

void FolderEmptier::giveUp(std::size_t from) {
    changed_ = true;
    // Whatever is at its name now is not the folder the walk was in.
    if (from > 0) leave(from - 1, levels_[from].name, true);
    drop(from);
}

bool FolderEmptier::owns(uid_t owner) const {
    return !forOther_ || FolderDescriptor::isOwnedFor(owner, *how_.requester);
}

void FolderEmptier::leave(std::size_t at, const std::string& name, bool isFolder) {
    levels_[at].leftSome = true;
    if (!keepsPlaces_) levels_[at].left.insert(name);
    if (!how_.left) return;
    std::string below;
    for (std::size_t i = 1; i <= at; ++i)
        below.append(levels_[i].name).push_back('/');
    below.append(name);
    how_.left(below, isFolder);
}

void FolderEmptier::keep(std::error_code ec) {
    if (!first_ && ec) first_ = ec;
}
