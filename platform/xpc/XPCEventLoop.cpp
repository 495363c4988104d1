/*
 * Runs one detached thread that waits on an epoll set and calls the handlers registered for each
 * descriptor. Every registration is an entry keyed by a token, and epoll carries that token, not
 * the descriptor, in its event data. add(), watch() and remove() change entries and the epoll set
 * together under one mutex from whatever thread calls them. The loop takes the same mutex to look
 * up a token and copy its handlers, then calls them unlocked. The two free functions at the end
 * make the socket pairs by which a client reaches a listener.
 */
#include "platform/xpc/XPCEventLoop.hpp"

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/xpc/UnixSocket.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

struct XPCEventLoop::Impl {
    struct Entry {
        int fd = -1;
        // Shared, so the copy the loop takes keeps a handler alive while it runs, even if remove()
        // erases the entry meanwhile.
        std::shared_ptr<Handler> onReadable, onWritable;
        bool readable = true, writable = false;
        bool registered = false;
    };

    int epoll = -1;
    std::mutex mutex;
    std::map<std::uint64_t, Entry> entries; // under mutex
    // Tokens are not reused, so a late event cannot reach a newer entry that happens to have the
    // same descriptor number.
    std::uint64_t next = 1;                 // under mutex

    // Under mutex. A descriptor that is waited on for nothing leaves the set, so that a hang-up
    // is not reported over and over while its reader has paused.
    void apply(std::uint64_t token, Entry& e) {
        epoll_event ev{};
        ev.events = (e.readable ? EPOLLIN | EPOLLRDHUP : 0u) | (e.writable ? EPOLLOUT : 0u);
        ev.data.u64 = token;
        if (ev.events == 0) {
            if (e.registered) ::epoll_ctl(epoll, EPOLL_CTL_DEL, e.fd, nullptr);
            e.registered = false;
        } else {
            ::epoll_ctl(epoll, e.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, e.fd, &ev);
            e.registered = true;
        }
    }

    void run() {
        epoll_event events[64];
        for (;;) {
            // An interrupted wait gives -1; the inner loop then runs zero times and the wait
            // starts again.
            int n = ::epoll_wait(epoll, events, 64, -1);
            for (int i = 0; i < n; ++i) {
                std::shared_ptr<Handler> read, write;
                {
                    // Held for the lookup only: handlers may call watch() or remove(), which lock
                    // this same non-recursive mutex.
                    std::lock_guard lock(mutex);
                    auto it = entries.find(events[i].data.u64);
                    // An earlier handler in this batch may have removed the token.
                    if (it == entries.end()) continue;
                    const auto got = events[i].events;
                    // epoll reports these two unasked. They go to whichever sides are watched:
                    // EPOLLHUP alone on a read-only entry runs just onReadable.
                    const bool hangup = got & (EPOLLHUP | EPOLLERR);
                    if (it->second.writable && (got & EPOLLOUT || hangup)) write = it->second.onWritable;
                    if (it->second.readable && (got & (EPOLLIN | EPOLLRDHUP) || hangup))
                        read = it->second.onReadable;
                }
                // add() wraps even an empty Handler, so the pointer can be set while the function
                // inside is empty; calling that would throw.
                if (write && *write) (*write)();
                if (read && *read) (*read)();
            }
        }
    }
};

XPCEventLoop::XPCEventLoop() : impl_(new Impl) {
    impl_->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    std::thread([impl = impl_] { impl->run(); }).detach();
}

XPCEventLoop& XPCEventLoop::shared() {
    // Never destroyed: its thread outlives static destruction.
    static XPCEventLoop* loop = new XPCEventLoop;
    return *loop;
}

std::uint64_t XPCEventLoop::add(int fd, Handler onReadable, Handler onWritable) {
    std::lock_guard lock(impl_->mutex);
    std::uint64_t token = impl_->next++;
    Impl::Entry& e = impl_->entries[token];
    e.fd = fd;
    e.onReadable = std::make_shared<Handler>(std::move(onReadable));
    e.onWritable = std::make_shared<Handler>(std::move(onWritable));
    // Once the mutex is released the loop may call a handler, possibly before the caller has
    // stored the token.
    impl_->apply(token, e);
    return token;
}

void XPCEventLoop::watch(std::uint64_t token, bool readable, bool writable) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->entries.find(token);
    if (it == impl_->entries.end()) return;
    if (it->second.readable == readable && it->second.writable == writable) return;
    it->second.readable = readable;
    it->second.writable = writable;
    impl_->apply(token, it->second);
}

void XPCEventLoop::remove(std::uint64_t token) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->entries.find(token);
    if (it == impl_->entries.end()) return;
    // Call remove() before closing the descriptor, since a closed number may already name another
    // file.
    if (it->second.registered) ::epoll_ctl(impl_->epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
    impl_->entries.erase(it);
}

bool xpcSendDescriptor(int channelFd, int fd) {
    // The one byte carries the descriptor; the listener's readChannel() takes a read of zero bytes
    // as the end.
    return sendWithDescriptors(channelFd, "c", {}, {fd}, false).sent == 1;
}

int xpcConnectThroughChannel(int channelFd) {
    if (channelFd < 0) return -1;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    FileDescriptor ours(pair[0]), theirs(pair[1]);
    if (!xpcSendDescriptor(channelFd, theirs.get())) return -1;
    return ours.release();
}
