/*
 * Connects to a Unix socket by path and moves bytes and descriptors together through sendmsg and
 * recvmsg. Sending loops until both pieces are out, the socket fails or, when asked not to block,
 * the socket is full; receiving makes at most one successful read and does not wait. Neither
 * direction keeps state between calls.
 */
#include "platform/xpc/UnixSocket.hpp"

#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Enough room for the descriptors of any one message of the channel.
constexpr std::size_t kControlDescriptors = 16;
} // namespace

int connectUnixSocket(const std::string& path) {
    sockaddr_un addr{};
    // A path as long as sun_path is refused so that the zeroed address keeps a terminating null
    // after the copy.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return -1;
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, path.size());
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    return fd.release();
}

SocketSend sendWithDescriptors(int socket, std::string_view a, std::string_view b,
                               const std::vector<int>& fds, bool nonBlocking) {
    SocketSend result;
    const std::size_t total = a.size() + b.size();
    if (fds.size() > kControlDescriptors) {
        result.failed = true;
        return result;
    }
    bool first = true;
    // With a and b both empty the loop is skipped: descriptors need at least one byte to travel
    // with.
    while (result.sent < total) {
        const std::size_t off = result.sent;
        iovec iov[2];
        int count = 0;
        if (off < a.size()) {
            iov[count++] = {const_cast<char*>(a.data()) + off, a.size() - off};
            if (!b.empty()) iov[count++] = {const_cast<char*>(b.data()), b.size()};
        } else {
            // When a has 10 bytes, b has 20 and 14 are out, at is 4 and 16 bytes of b remain.
            const std::size_t at = off - a.size();
            iov[count++] = {const_cast<char*>(b.data()) + at, b.size() - at};
        }
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<std::size_t>(count);
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kControlDescriptors)] = {};
        if (first && !fds.empty()) {
            msg.msg_control = control;
            msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            for (std::size_t i = 0; i < fds.size(); ++i)
                reinterpret_cast<int*>(CMSG_DATA(c))[i] = fds[i];
        }
        ssize_t n = ::sendmsg(socket, &msg, MSG_NOSIGNAL | (nonBlocking ? MSG_DONTWAIT : 0));
        if (n < 0 && errno == EINTR) continue;
        // A full socket is no failure: sent tells the caller where to go on. Without nonBlocking
        // the same errno counts as failed below.
        if (n < 0 && nonBlocking && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            result.failed = true;
            break;
        }
        // The descriptors went with the first bytes; attaching them again after a partial send
        // would give the peer duplicates.
        first = false;
        result.sent += static_cast<std::size_t>(n);
    }
    return result;
}

SocketReceive receiveWithDescriptors(int socket, char* buffer, std::size_t size, std::size_t maxDescriptors,
                                     std::vector<FileDescriptor>& fds) {
    SocketReceive result;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kControlDescriptors)];
    if (maxDescriptors > kControlDescriptors) maxDescriptors = kControlDescriptors;
    for (;;) {
        iovec iov{buffer, size};
        // Built anew on each try, because recvmsg writes lengths and flags back into it.
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = CMSG_SPACE(sizeof(int) * maxDescriptors);
        result.bytes = ::recvmsg(socket, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (result.bytes < 0 && errno == EINTR) continue;
        if (result.bytes < 0) {
            result.wouldBlock = errno == EAGAIN || errno == EWOULDBLOCK;
            return result;
        }
        // Descriptors that did arrive are still taken over below, so they get an owner even when
        // others were cut off.
        result.truncated = (msg.msg_flags & MSG_CTRUNC) != 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            // cmsg_len counts the header too; with a 4-byte int, 12 bytes past it are three
            // descriptors.
            std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i)
                fds.emplace_back(reinterpret_cast<int*>(CMSG_DATA(c))[i]);
        }
        return result;
    }
}
