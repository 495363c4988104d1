#include "platform/foundation/FolderEmptier.hpp"

#include "platform/foundation/ResourceReading.hpp"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
// A walk beyond the share holds no more levels than the one it works in and goes on by reopening.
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

} // namespace

struct FolderEmptier::Level {
    std::string name;        // in the level above; the folder's own name for the first
    std::uint64_t inode = 0; // as the walk saw it
    std::uint64_t birth = 0; // read as the level is closed
    FileDescriptor fd;       // closed while the walk is below a level that is not held
    std::unique_ptr<char[]> batch;
    std::size_t filled = 0; // bytes of the batch read
    std::size_t at = 0;     // the next entry in it
    off_t resume = 0;       // the place in the listing after the last entry taken
    bool ended = false;     // listed to its end
    bool stopped = false;   // nothing more is taken from it
    bool leftSome = false;  // something in it is left, so it stays
    bool shared = false;    // holds a place of the others' share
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
        if (!closedToOthers(st))
            return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? std::error_code() : lastError();
    }
    levels_.clear();
    levels_.reserve(kHeldLevels + 1);
    levels_.emplace_back();
    levels_.back().name = name;
    levels_.back().inode = inode;
    levels_.back().fd = std::move(folder);
    while (!levels_.empty()) {
        const std::size_t at = levels_.size() - 1;
        if (!levels_[at].fd.valid() && !reopen(at)) continue;
        Entry entry{};
        if (!next(levels_[at], entry)) {
            finish(parent);
            continue;
        }
        if (how_.onEntry) how_.onEntry();
        take(at, entry);
    }
    return first_;
}

bool FolderEmptier::next(Level& level, Entry& entry) {
    for (;;) {
        if (level.stopped) return false;
        if (level.at >= level.filled) {
            if (level.ended) return false;
            if (!level.batch) level.batch = std::make_unique<char[]>(kBatchBytes);
            const ssize_t n = ::getdents64(level.fd.get(), level.batch.get(), kBatchBytes);
            if (n < 0) {
                if (errno == EINTR) continue;
                keep(lastError());
                level.stopped = level.leftSome = true;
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
        entry = {d->d_name, d->d_type};
        return true;
    }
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
        if (!closedToOthers(st)) {
            // Nothing in it is taken; it goes only when it is empty.
            child.reset();
            if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
                keep(lastError());
                leave(at, name, true);
            }
            return;
        }
    }
    holdOrClose(at);
    levels_.emplace_back();
    levels_.back().name = name;
    levels_.back().inode = inode;
    levels_.back().fd = std::move(child);
}

void FolderEmptier::holdOrClose(std::size_t at) {
    Level& level = levels_[at];
    if (at == 0 || level.shared) return;
    if (at < kHeldLevels && (!forOther_ || takeShare())) {
        level.shared = forOther_;
        return;
    }
    // What is read again once the level is opened again, from where its listing was left.
    struct statx sx {};
    if (::statx(level.fd.get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_BTIME, &sx) == 0)
        level.birth = resource_detail::birthOf(sx, level.fd.get(), "");
    level.fd.reset();
    level.batch.reset();
    level.filled = level.at = 0;
}

void FolderEmptier::release(Level& level) {
    if (level.shared) othersHeld.fetch_sub(1);
    level.shared = false;
}

void FolderEmptier::finish(int parent) {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    release(done);
    done.fd.reset();
    if (levels_.empty()) {
        // The folder asked for: its caller names it when it stays.
        if (::unlinkat(parent, done.name.c_str(), AT_REMOVEDIR) != 0) keep(lastError());
        return;
    }
    const std::size_t at = levels_.size() - 1;
    if (!levels_[at].fd.valid() && !reopen(at)) return;
    if (::unlinkat(levels_[at].fd.get(), done.name.c_str(), AT_REMOVEDIR) == 0) return;
    keep(lastError());
    levels_[at].leftSome = true;
    // A folder that stays only for what was left in it is named by what was left.
    if (!done.leftSome) leave(at, done.name, true);
}

bool FolderEmptier::reopen(std::size_t at) {
    std::size_t held = at;
    while (!levels_[held].fd.valid())
        --held;
    FileDescriptor through;
    for (std::size_t i = held + 1; i <= at; ++i) {
        const int from = i == held + 1 ? levels_[held].fd.get() : through.get();
        FileDescriptor next;
        if (auto ec =
                open_(from, levels_[i].name.c_str(), device_, levels_[i].inode, levels_[i].birth, next)) {
            keep(ec);
            abandon(i);
            return false;
        }
        through = std::move(next);
    }
    Level& level = levels_[at];
    level.fd = std::move(through);
    if (forOther_) {
        struct stat st {};
        if (::fstat(level.fd.get(), &st) != 0 || !owns(st.st_uid) || !closedToOthers(st)) {
            keep(errorOf(EPERM));
            level.stopped = level.leftSome = true;
            leave(at - 1, level.name, true);
            return false;
        }
    }
    if (::lseek(level.fd.get(), level.resume, SEEK_SET) < 0) {
        keep(lastError());
        level.stopped = level.leftSome = true;
        leave(at - 1, level.name, true);
        return false;
    }
    return true;
}

void FolderEmptier::abandon(std::size_t from) {
    // Whatever is at its name now is not the folder the walk was in.
    leave(from - 1, levels_[from].name, true);
    levels_[from - 1].leftSome = true;
    while (levels_.size() > from) {
        release(levels_.back());
        levels_.pop_back();
    }
}

bool FolderEmptier::owns(uid_t owner) const {
    return !forOther_ || owner == 0 || owner == *how_.requester;
}

bool FolderEmptier::closedToOthers(const struct stat& st) const {
    if (!forOther_) return true;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    // Others may add to a sticky folder but take out only their own: the requester's own such
    // folder holds nothing of a third user that is not left for its owner.
    return (st.st_mode & S_ISVTX) != 0 && st.st_uid == *how_.requester;
}

void FolderEmptier::leave(std::size_t at, const std::string& name, bool isFolder) {
    levels_[at].leftSome = true;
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
