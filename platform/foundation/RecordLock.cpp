#include "platform/foundation/RecordLock.hpp"

#include "platform/foundation/FileDescriptor.hpp"

#include <cerrno>
#include <fcntl.h>

bool RecordLock::isHeld(const std::string& path) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // Asked as an open file of its own, a lock this process holds counts as well: the question is
    // whether anyone holds the file, not whether we may take it.
    int status = ::fcntl(fd.get(), F_OFD_GETLK, &probe);
    if (status != 0 && errno == EINVAL) {
        probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        status = ::fcntl(fd.get(), F_GETLK, &probe);
    }
    return status == 0 && probe.l_type != F_UNLCK;
}
