#include "platform/foundation/RecordLock.hpp"

#include "platform/foundation/FileDescriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

bool askHeld(const std::string& path) {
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

} // namespace

bool RecordLock::isHeld(const std::string& path) {
    // Closing a descriptor of a file releases every record lock the process holds on it, through
    // whichever descriptor it was taken. The question is asked on a thread with a descriptor
    // table of its own, empty, so that its close releases only what that table holds: nothing.
    // (A copy of the table, where the kernel cannot give an empty one, holds none of the
    // process's locks either.)
    bool held = false;
    std::thread asker([&] {
        if (::close_range(0, ~0U, CLOSE_RANGE_UNSHARE) != 0) ::unshare(CLONE_FILES);
        held = askHeld(path);
    });
    asker.join();
    return held;
}
