#include "platform/foundation/FolderDescriptor.hpp"

#include "platform/foundation/FolderEmptier.hpp"
#include "platform/foundation/RemovedNames.hpp"
#include "platform/foundation/ResourceReading.hpp"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

std::error_code errorOf(int e) {
    return std::error_code(e, std::generic_category());
}

std::error_code lastError() {
    return errorOf(errno);
}

// Links followed on the way to one folder, as the kernel allows.
constexpr int kMaxLinks = 40;
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Whether every component is a plain name: no ".", no "..", no NUL.
bool isPlainAbsolutePath(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view c = path.substr(at, end - at);
        if (c == "." || c == "..") return false;
        at = end + 1;
    }
    return true;
}

// Adds the components of a path to a stack taken from the back, so they come off in order.
void pushComponents(std::string_view path, std::vector<std::string>& pending) {
    std::size_t end = path.size();
    while (end > 0) {
        std::size_t slash = path.rfind('/', end - 1);
        std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
        if (end > begin) pending.emplace_back(path.substr(begin, end - begin));
        if (slash == std::string_view::npos) break;
        end = slash;
    }
}

// A link no user can have planted: root's, in a folder of root's that nobody else may write.
bool isClosedRootLink(int folder, const struct stat& link) {
    struct stat holder {};
    return link.st_uid == 0 && ::fstat(folder, &holder) == 0 && holder.st_uid == 0 &&
           (holder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The whole path in one call, refusing every link; ENOSYS where the kernel lacks it.
std::atomic<bool> gNoOpenat2{false};

int openWithoutLinks(const std::string& path) {
    if (gNoOpenat2.load(std::memory_order_relaxed)) return -ENOSYS;
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == ENOSYS) gNoOpenat2 = true;
    return -errno;
}

// Whether a folder on the way may be trusted, when the walk asks for closed folders only.
bool passes(int folder, bool closedOnly) {
    if (!closedOnly) return true;
    struct stat st {};
    return ::fstat(folder, &st) == 0 && FolderDescriptor::isClosed(st);
}

// One component at a time from "/", following only closed root links. With closedOnly, every
// folder reached must be closed (EPERM, and its path in `refused`, when one is not).
std::error_code walk(const std::string& path, FileDescriptor& out, bool closedOnly = false,
                     std::string* refused = nullptr) {
    FileDescriptor current(::open("/", kWalkFlags));
    if (!current.valid()) return lastError();
    // Where the walk stands, for the refusal.
    std::string at = "/";
    const auto refuse = [&] {
        if (refused) *refused = at;
        return errorOf(EPERM);
    };
    if (!passes(current.get(), closedOnly)) return refuse();
    std::vector<std::string> pending;
    pushComponents(path, pending);
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        // Only a followed link's target can bring these; they mean what the kernel makes of them.
        if (name == ".") continue;
        FileDescriptor next(::openat(current.get(), name.c_str(), kWalkFlags));
        if (next.valid()) {
            current = std::move(next);
            if (name == "..") {
                const auto slash = at.rfind('/');
                at.resize(slash == 0 ? 1 : slash);
            } else {
                at += (at.size() > 1 ? "/" : "") + name;
            }
            if (!passes(current.get(), closedOnly)) return refuse();
            continue;
        }
        if (errno != ENOTDIR && errno != ELOOP) return lastError();
        struct stat st {};
        if (::fstatat(current.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
        if (!S_ISLNK(st.st_mode)) return errorOf(ENOTDIR);
        if (!isClosedRootLink(current.get(), st) || ++links > kMaxLinks) return errorOf(ELOOP);
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
        ssize_t n = ::readlinkat(current.get(), name.c_str(), target.data(), target.size());
        if (n < 0) return lastError();
        if (n == 0 || static_cast<std::size_t>(n) == target.size()) return errorOf(ELOOP);
        target.resize(static_cast<std::size_t>(n));
        if (target.front() == '/') {
            current.reset(::open("/", kWalkFlags));
            if (!current.valid()) return lastError();
            at = "/";
        }
        pushComponents(target, pending);
    }
    out = std::move(current);
    return {};
}

// Between the look at an item and its removal.
std::function<void(const std::string&)>& checkedHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

void afterLook(const std::string& name) {
    if (const auto& hook = checkedHook()) hook(name);
}

// Opens the folder `name` in `parent`, never through a link, and only when it is the one seen:
// its inode and, when `birth` is not 0, its birth (ESTALE otherwise). A folder on another file
// system than `device`, or a mount's root (a bind mount of the same file system is one too), is
// not part of what was asked to go (EXDEV). `owner` is the folder's owner.
std::error_code openSeenFolder(int parent, const char* name, dev_t device, std::uint64_t inode,
                               std::uint64_t birth, FileDescriptor& out, uid_t& owner) {
    FileDescriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return errno == ENOTDIR || errno == ELOOP ? ItemStamp::changed() : lastError();
    struct statx sx {};
    const unsigned mask = STATX_TYPE | STATX_INO | STATX_UID | (birth != 0 ? STATX_BTIME : 0u);
    if (::statx(folder.get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) return lastError();
    if (::makedev(sx.stx_dev_major, sx.stx_dev_minor) != device || FileDescriptor::isMountRoot(sx))
        return errorOf(EXDEV);
    if (sx.stx_ino != inode || (birth != 0 && resource_detail::birthOf(sx, folder.get(), "") != birth))
        return ItemStamp::changed();
    owner = sx.stx_uid;
    out = std::move(folder);
    return {};
}

// Whether this process may take an item of this owner out of the folder: the folder can be
// written and searched, and a sticky folder lets only the owners (and root) take entries out.
std::error_code mayRemoveFrom(int folder, uid_t owner) {
    if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) return lastError();
    const uid_t me = ::geteuid();
    if (me == 0 || owner == me) return {};
    struct stat holder {};
    if (::fstat(folder, &holder) != 0) return lastError();
    if ((holder.st_mode & S_ISVTX) && holder.st_uid != me) return errorOf(EPERM);
    return {};
}

// The emptier's way into a folder: as seen, whoever owns it.
std::error_code openFolderAsSeen(int parent, const char* name, dev_t device, std::uint64_t inode,
                                 std::uint64_t birth, FileDescriptor& out) {
    uid_t owner = 0;
    return openSeenFolder(parent, name, device, inode, birth, out, owner);
}

// Removes the folder a look saw at the name, through one descriptor of it.
std::error_code removeSeenFolder(int parent, const std::string& name, const ItemStamp& seen,
                                 const FolderDescriptor::Removal& how) {
    struct stat holder {};
    if (::fstat(parent, &holder) != 0) return lastError();
    FileDescriptor folder;
    uid_t owner = 0;
    if (auto ec = openSeenFolder(parent, name.c_str(), holder.st_dev, seen.identity.inode,
                                 seen.identity.birth, folder, owner))
        return ec;
    if (seen.identity.device != holder.st_dev) return errorOf(EXDEV);
    // Without a birth, a folder made again under the number since the look is told apart only by
    // its status-change date.
    if (seen.identity.birth == 0) {
        struct statx sx {};
        if (::statx(folder.get(), "", AT_EMPTY_PATH, STATX_CTIME, &sx) != 0) return lastError();
        if (!(sx.stx_mask & STATX_CTIME) ||
            Date::ofFileTime(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec) != seen.statusChanged)
            return ItemStamp::changed();
    }
    if (auto ec = mayRemoveFrom(parent, owner)) return ec;
    return FolderEmptier(openFolderAsSeen, holder.st_dev, how)
        .remove(parent, name, seen.identity.inode, std::move(folder));
}

bool isEntryName(const std::string& name) {
    // The system reads a name up to its first NUL: what is left of it may be the folder's other entry.
    return !name.empty() && name.find('\0') == std::string::npos;
}

} // namespace

std::error_code FolderDescriptor::open(const std::string& path, FolderDescriptor& out) {
    if (!isPlainAbsolutePath(path)) return errorOf(EINVAL);
    int fd = openWithoutLinks(path);
    if (fd >= 0) {
        out = FolderDescriptor(FileDescriptor(fd));
        return {};
    }
    // ELOOP: a link lies on the way, which the walk may still follow; the others mean the kernel
    // or a sandbox does not offer the call.
    if (fd != -ELOOP && fd != -ENOSYS && fd != -EPERM && fd != -E2BIG) return errorOf(-fd);
    FileDescriptor walked;
    if (auto ec = walk(path, walked)) return ec;
    out = FolderDescriptor(std::move(walked));
    return {};
}

std::error_code FolderDescriptor::openParent(const std::string& path, FolderDescriptor& folder,
                                             std::string& name) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const std::size_t slash = path.rfind('/', end - 1);
    if (end <= 1 || slash == std::string::npos || slash + 1 >= end) return errorOf(EINVAL);
    name.assign(path, slash + 1, end - slash - 1);
    if (name == "." || name == "..") return errorOf(EINVAL);
    return open(slash == 0 ? std::string("/") : path.substr(0, slash), folder);
}

std::error_code FolderDescriptor::openClosed(const std::string& path, FolderDescriptor& out,
                                             std::string* refused) {
    if (!isPlainAbsolutePath(path)) return errorOf(EINVAL);
    FileDescriptor walked;
    if (auto ec = walk(path, walked, true, refused)) return ec;
    out = FolderDescriptor(std::move(walked));
    return {};
}

bool FolderDescriptor::isClosed(const struct stat& st) {
    const uid_t me = ::geteuid();
    if (st.st_uid != 0 && st.st_uid != me) return false;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    return S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
}

bool FolderDescriptor::isOwnedFor(uid_t owner, uid_t requester) {
    return owner == 0 || owner == requester;
}

bool FolderDescriptor::isClosedFor(const struct stat& st, uid_t requester) {
    if (!isOwnedFor(st.st_uid, requester)) return false;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    // Others may add to a sticky folder but take out only their own: the requester's own such
    // folder holds nothing of a third user that is not left for its owner.
    return (st.st_mode & S_ISVTX) != 0 && st.st_uid == requester;
}

std::error_code FolderDescriptor::openBelowListed(const std::string& path, const ItemStamp& listed,
                                                  const std::vector<std::string>& below,
                                                  std::optional<uid_t> requester, FolderDescriptor& out) {
    FolderDescriptor current;
    if (auto ec = open(path, current)) return ec;
    // A path descriptor reads no generation, which stands for the birth where none is kept.
    {
        const FileDescriptor opened(::openat(current.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!opened.valid()) return lastError();
        ItemStamp now;
        if (auto ec = lookAt(opened.get(), "", now)) return ec;
        if (!listed.isSameItem(now)) return ItemStamp::changed();
    }
    const bool forOther = requester && *requester != 0;
    for (std::size_t level = 0;; ++level) {
        struct stat st {};
        if (forOther && (::fstat(current.get(), &st) != 0 || !isClosedFor(st, *requester)))
            return errorOf(EPERM);
        if (level == below.size()) break;
        if (!isEntryName(below[level]) || below[level] == "." || below[level] == "..") return errorOf(EINVAL);
        FolderDescriptor next;
        if (auto ec = current.openFolder(below[level], next)) return ec;
        current = std::move(next);
    }
    out = std::move(current);
    return {};
}

std::error_code FolderDescriptor::stat(const std::string& name, struct stat& st) const {
    return ::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? std::error_code()
                                                                             : lastError();
}

std::error_code FolderDescriptor::look(const std::string& name, ItemStamp& now) const {
    return lookAt(fd_.get(), name, now);
}

std::error_code FolderDescriptor::lookAt(int folder, const std::string& name, ItemStamp& now) {
    struct statx sx {};
    constexpr unsigned needed = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_NLINK;
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(folder, name.c_str(), flags, needed | STATX_BTIME, &sx) != 0) return lastError();
    now = ItemStamp{};
    if ((sx.stx_mask & needed) != needed) return {};
    now.type = ItemStamp::typeOfMode(sx.stx_mode);
    now.identity = {::makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino,
                    resource_detail::birthOf(sx, folder, name.c_str())};
    now.size = static_cast<std::int64_t>(sx.stx_size);
    now.modified = Date::ofFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    now.statusChanged = Date::ofFileTime(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
    now.links = static_cast<std::uint32_t>(sx.stx_nlink);
    now.mountRoot = FileDescriptor::isMountRoot(sx);
    return {};
}

std::error_code FolderDescriptor::checkListed(const std::string& name, const ItemStamp& listed) const {
    return checkListedAt(fd_.get(), name, listed);
}

std::error_code FolderDescriptor::checkListedAt(int folder, const std::string& name,
                                                const ItemStamp& listed) {
    ItemStamp now;
    if (auto ec = lookAt(folder, name, now)) return ec;
    return listed.matches(now) ? std::error_code() : ItemStamp::changed();
}

std::error_code FolderDescriptor::unlink(const std::string& name) const {
    return ::unlinkat(fd_.get(), name.c_str(), 0) == 0 ? std::error_code() : lastError();
}

namespace {
// A name for a folder of this process's own among the entries of another, unlikely to be taken.
std::string asideName() {
    static std::atomic<std::uint64_t> made{0};
    static const std::uint64_t salt = [] {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    }();
    return ".tidvel-aside-" + std::to_string(::getpid()) + "-" + std::to_string(salt ^ ++made);
}

bool isFile(const struct stat& st, const struct stat& file) {
    return st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}
} // namespace

void FolderDescriptor::Aside::release() {
    // Kept while it holds something that could not be put back.
    if (own_.valid()) (void)::unlinkat(holder_.get(), name_.c_str(), AT_REMOVEDIR);
    own_.reset();
    holder_.reset();
}

std::error_code FolderDescriptor::unlinkOpenFile(const std::string& name, const FileDescriptor& file,
                                                 std::optional<uid_t> requester, Aside& aside) const {
    if (!isEntryName(name)) return errorOf(EINVAL);
    // The open file keeps its inode number taken, so no other item can come to have it.
    struct stat held {};
    struct stat holder {};
    if (::fstat(file.get(), &held) != 0 || ::fstat(fd_.get(), &holder) != 0) return lastError();
    if (isClosedFor(holder, requester.value_or(::geteuid()))) {
        // No third user can trade the folder's names: what the look saw is what goes.
        struct stat named {};
        if (::fstatat(fd_.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
        if (!isFile(named, held)) return ItemStamp::changed();
        afterLook(name);
        if (::unlinkat(fd_.get(), name.c_str(), 0) != 0)
            return errno == EISDIR ? ItemStamp::changed() : lastError();
        struct stat after {};
        if (::fstat(file.get(), &after) != 0) return lastError();
        return after.st_nlink < held.st_nlink ? std::error_code() : ItemStamp::changed();
    }
    // Others may trade names here between any look and the removal: whatever stands at the name is
    // first moved into a folder that only this process can change, and removed there only when it
    // is the file; anything else goes back.
    afterLook(name);
    if (!aside.own_.valid() || aside.device_ != holder.st_dev || aside.inode_ != holder.st_ino) {
        aside.release();
        const std::string made = asideName();
        if (::mkdirat(fd_.get(), made.c_str(), 0700) != 0) return lastError();
        FileDescriptor own(::openat(fd_.get(), made.c_str(), kWalkFlags));
        struct stat ownSt {};
        if (!own.valid() || ::fstat(own.get(), &ownSt) != 0 || ownSt.st_uid != ::geteuid() ||
            (ownSt.st_mode & 077) != 0)
            return ItemStamp::changed();
        aside.holder_.reset(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
        if (!aside.holder_.valid()) return lastError();
        aside.own_ = std::move(own);
        aside.name_ = made;
        aside.device_ = holder.st_dev;
        aside.inode_ = holder.st_ino;
    }
    const std::string item = std::to_string(++aside.items_);
    const int own = aside.own_.get();
    if (::renameat2(fd_.get(), name.c_str(), own, item.c_str(), RENAME_NOREPLACE) != 0) return lastError();
    struct stat moved {};
    if (::fstatat(own, item.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && isFile(moved, held))
        return ::unlinkat(own, item.c_str(), 0) == 0 ? std::error_code() : lastError();
    // Put back where it stood; should the name be taken again meanwhile, it stays in the folder
    // aside, which is then kept (a folder that still holds something is not removed).
    (void)::renameat2(own, item.c_str(), fd_.get(), name.c_str(), RENAME_NOREPLACE);
    return ItemStamp::changed();
}

std::error_code FolderDescriptor::removeItem(const std::string& name,
                                             const std::function<void()>& onEntry) const {
    return removeItemAt(fd_.get(), name, onEntry);
}

std::error_code FolderDescriptor::removeItemAt(int folder, const std::string& name,
                                               const std::function<void()>& onEntry) {
    if (!isEntryName(name)) return errorOf(EINVAL);
    if (onEntry) onEntry();
    if (::unlinkat(folder, name.c_str(), 0) == 0) return {};
    const int refused = errno;
    if (refused != EISDIR && refused != EPERM) return errorOf(refused);
    ItemStamp seen;
    if (auto ec = lookAt(folder, name, seen)) return ec;
    if (seen.type != ItemStamp::Type::folder) return errorOf(refused);
    afterLook(name);
    return removeSeenFolder(folder, name, seen, Removal{onEntry, std::nullopt, {}});
}

std::error_code FolderDescriptor::removeSeen(const std::string& name, const ItemStamp& seen,
                                             const std::function<void()>& onEntry) const {
    return removeSeen(name, seen, Removal{onEntry, std::nullopt, {}});
}

std::error_code FolderDescriptor::removeSeen(const std::string& name, const ItemStamp& seen,
                                             const Removal& how) const {
    if (!isEntryName(name) || seen.type == ItemStamp::Type::none) return errorOf(EINVAL);
    if (how.onEntry) how.onEntry();
    afterLook(name);
    if (seen.type == ItemStamp::Type::folder) return removeSeenFolder(fd_.get(), name, seen, how);
    // A file mounted over the name is another file, seen here a second time.
    if (seen.mountRoot) return errorOf(EXDEV);
    if (::unlinkat(fd_.get(), name.c_str(), 0) == 0) return {};
    // A folder in the place of what was seen is not what was asked to go.
    return errno == EISDIR ? ItemStamp::changed() : lastError();
}

std::error_code FolderDescriptor::removeListed(const std::string& name, const ItemStamp& listed,
                                               const std::function<void()>& onEntry,
                                               RemovedNames* removedNames) const {
    if (!isEntryName(name)) return errorOf(EINVAL);
    ItemStamp now;
    if (auto ec = look(name, now)) return ec;
    if (!removedNames) return listed.matches(now) ? removeSeen(name, now, onEntry) : ItemStamp::changed();
    if (!removedNames->matches(listed, now)) return ItemStamp::changed();
    return removedNames->remove(listed, [&] { return removeSeen(name, now, onEntry); });
}

void FolderDescriptor::setCheckedHook(std::function<void(const std::string& name)> hook) {
    checkedHook() = std::move(hook);
}

std::error_code FolderDescriptor::openFolder(const std::string& name, FolderDescriptor& out) const {
    FileDescriptor fd(::openat(fd_.get(), name.c_str(), kWalkFlags));
    if (!fd.valid()) return lastError();
    out = FolderDescriptor(std::move(fd));
    return {};
}

std::error_code FolderDescriptor::makeFolder(const std::string& name, mode_t mode) const {
    return ::mkdirat(fd_.get(), name.c_str(), mode) == 0 ? std::error_code() : lastError();
}

std::error_code FolderDescriptor::openRegularFile(const std::string& name, int flags, FileDescriptor& out,
                                                  struct stat& st) const {
    // A path descriptor opens nothing: no FIFO's reader is woken, no device is opened. Once it
    // shows a regular file, the open goes to that very file through its descriptor, so nothing
    // put in its place since can be opened instead.
    FileDescriptor at(::openat(fd_.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!at.valid()) return lastError();
    if (::fstat(at.get(), &st) != 0) return lastError();
    if (S_ISLNK(st.st_mode)) return errorOf(ELOOP);
    if (S_ISDIR(st.st_mode)) return errorOf(EISDIR);
    if (!S_ISREG(st.st_mode)) return errorOf(EINVAL);
    const std::string self = "/proc/self/fd/" + std::to_string(at.get());
    const int kept = O_ACCMODE | O_APPEND | O_DIRECT | O_DSYNC | O_SYNC | O_NOATIME | O_NONBLOCK;
    FileDescriptor fd(::open(self.c_str(), (flags & kept) | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return lastError();
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return lastError();
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) return errorOf(EINVAL);
    st = opened;
    out = std::move(fd);
    return {};
}

std::error_code FolderDescriptor::moveItem(const std::string& name, const FolderDescriptor& to,
                                           const std::string& newName) const {
    return ::renameat2(fd_.get(), name.c_str(), to.get(), newName.c_str(), RENAME_NOREPLACE) == 0
               ? std::error_code()
               : lastError();
}
