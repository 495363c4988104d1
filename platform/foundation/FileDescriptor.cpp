/*
 * Wraps the system calls behind an owned descriptor: closing, reading, testing for a mount root
 * and raising the open-file limit; a failure shows as a shorter string, false or 0, not as an
 * error code.
 */
#include "platform/foundation/FileDescriptor.hpp"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

void FileDescriptor::reset(int fd) {
    int old = fd_;
    // The field changes before the close, and handing in the descriptor already held leaves it
    // open.
    fd_ = fd < 0 ? -1 : fd;
    // Linux frees the descriptor even when close reports EINTR, so it is never retried.
    if (old >= 0 && old != fd_) ::close(old);
}

std::string FileDescriptor::read(std::size_t size) const {
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd_, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

bool FileDescriptor::isMountRoot() const {
    struct statx sx {};
    if (fd_ < 0 || ::statx(fd_, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) != 0) return false;
    return isMountRoot(sx);
}

bool FileDescriptor::isMountRoot(const struct statx& sx) {
    // The mask tells whether the attribute is reported at all; without it a clear bit proves
    // nothing.
    return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

std::size_t FileDescriptor::raiseOpenLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised{limit.rlim_max, limit.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<std::size_t>(limit.rlim_cur);
}
