#include "platform/security/AuditToken.hpp"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace {
int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}
} // namespace

std::optional<AuditToken> AuditToken::ofPeer(int socketFd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.pid <= 0)
        return std::nullopt;
    AuditToken t;
    t.pid_ = cred.pid;
    t.uid_ = cred.uid;
    t.gid_ = cred.gid;
    // The kernel's own pidfd of the peer leaves no window for a reused id; older kernels only
    // offer the id, pinned here as soon as possible.
    int pidfd = -1;
    len = sizeof pidfd;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &len) != 0) pidfd = openPidfd(cred.pid);
    if (pidfd < 0) return std::nullopt;
    t.pidfd_ = std::make_shared<FileDescriptor>(pidfd);
    return t;
}

std::optional<uid_t> AuditToken::userOfPeer(int socketFd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.pid <= 0)
        return std::nullopt;
    return cred.uid;
}

std::optional<AuditToken> AuditToken::ofProcess(pid_t pid) {
    int pidfd = openPidfd(pid);
    if (pidfd < 0) return std::nullopt;
    AuditToken t;
    t.pidfd_ = std::make_shared<FileDescriptor>(pidfd);
    t.pid_ = pid;
    t.uid_ = ::getuid();
    t.gid_ = ::getgid();
    return t;
}

int AuditToken::pidfd() const {
    return pidfd_ ? pidfd_->get() : -1;
}

bool AuditToken::isAlive() const {
    if (!pidfd_ || !pidfd_->valid()) return false;
    // A pidfd turns readable when its process has ended.
    pollfd p{pidfd_->get(), POLLIN, 0};
    int n = ::poll(&p, 1, 0);
    return n == 0;
}
