#include "platform/xpc/XPCEventLoop.hpp"

#include "platform/xpc/UnixSocket.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

struct XPCEventLoop::Impl {
    int epoll = -1;
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<Handler>> handlers;
    std::map<std::uint64_t, int> fds;
    std::uint64_t next = 1;

    void run() {
        epoll_event events[64];
        for (;;) {
            int n = ::epoll_wait(epoll, events, 64, -1);
            for (int i = 0; i < n; ++i) {
                std::shared_ptr<Handler> h;
                {
                    std::lock_guard lock(mutex);
                    auto it = handlers.find(events[i].data.u64);
                    if (it != handlers.end()) h = it->second;
                }
                if (h) (*h)();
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

std::uint64_t XPCEventLoop::add(int fd, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    std::uint64_t token = impl_->next++;
    impl_->handlers[token] = std::make_shared<Handler>(std::move(handler));
    impl_->fds[token] = fd;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.u64 = token;
    ::epoll_ctl(impl_->epoll, EPOLL_CTL_ADD, fd, &ev);
    return token;
}

void XPCEventLoop::remove(std::uint64_t token) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->fds.find(token);
    if (it == impl_->fds.end()) return;
    ::epoll_ctl(impl_->epoll, EPOLL_CTL_DEL, it->second, nullptr);
    impl_->fds.erase(it);
    impl_->handlers.erase(token);
}

bool xpcSendDescriptor(int channelFd, int fd) {
    return sendWithDescriptors(channelFd, "c", {}, {fd}, false).sent == 1;
}

int xpcConnectThroughChannel(int channelFd) {
    if (channelFd < 0) return -1;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    bool sent = xpcSendDescriptor(channelFd, pair[1]);
    ::close(pair[1]);
    if (!sent) {
        ::close(pair[0]);
        return -1;
    }
    return pair[0];
}
