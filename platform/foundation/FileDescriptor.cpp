#include "platform/foundation/FileDescriptor.hpp"

#include <unistd.h>

void FileDescriptor::reset(int fd) {
    int old = fd_;
    fd_ = fd < 0 ? -1 : fd;
    // Linux frees the descriptor even when close reports EINTR, so it is never retried.
    if (old >= 0 && old != fd_) ::close(old);
}
