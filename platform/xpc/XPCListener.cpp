#include "platform/xpc/XPCListener.hpp"

#include "platform/xpc/UnixSocket.hpp"
#include "platform/xpc/XPCConnectionImpl.hpp"
#include "platform/xpc/XPCEventLoop.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Connections a process serves at once, and of those, how many one peer process may hold: more
// are refused, so that no client can run the process out of descriptors or threads (each
// connection has a queue of its own) and one client cannot crowd out the others. Root's peers
// have places of their own that no other user's can take; every other user has a share of the
// rest, so one user holding connections open keeps out nobody but itself.
constexpr std::size_t kMaxRootConnections = 16;
constexpr std::size_t kMaxUserConnections = 32;
constexpr std::size_t kMaxPerUser = 8;
constexpr std::size_t kMaxPerPeer = 8;
// Peers taken from a listening socket or a channel in one pass of the event loop, which reads
// every connection too: a flood of peers waits its turn behind them.
constexpr std::size_t kAcceptsPerPass = 16;
// A peer of a listener that others may reach, whose connection has had nothing to do for this
// long (nothing received, nothing being served or awaited), is closed: idle connections hold no
// place for good.
constexpr std::chrono::seconds kIdleLimit{10};

class Admissions {
public:
    static Admissions& shared() {
        static Admissions* admissions = new Admissions;
        return *admissions;
    }
    // A place for as long as the result lives; nothing when a cap is reached.
    std::shared_ptr<void> take(uid_t user, pid_t peer) {
        std::lock_guard lock(mutex_);
        const bool root = user == 0;
        const bool room = root ? root_ < kMaxRootConnections
                               : others_ < kMaxUserConnections && perUser_[user] < kMaxPerUser;
        if (!room || perPeer_[peer] >= kMaxPerPeer) {
            if (perPeer_[peer] == 0) perPeer_.erase(peer);
            if (!root && perUser_[user] == 0) perUser_.erase(user);
            return nullptr;
        }
        ++(root ? root_ : others_);
        if (!root) ++perUser_[user];
        ++perPeer_[peer];
        return std::shared_ptr<void>(this, [this, user, peer](void*) { release(user, peer); });
    }

private:
    void release(uid_t user, pid_t peer) {
        std::lock_guard lock(mutex_);
        if (user == 0) {
            --root_;
        } else {
            --others_;
            if (--perUser_[user] == 0) perUser_.erase(user);
        }
        if (--perPeer_[peer] == 0) perPeer_.erase(peer);
    }

    std::mutex mutex_;
    std::size_t root_ = 0;                 // under mutex_
    std::size_t others_ = 0;               // under mutex_
    std::map<uid_t, std::size_t> perUser_; // under mutex_, users other than root
    std::map<pid_t, std::size_t> perPeer_; // under mutex_
};
} // namespace

struct XPCListener::Impl : std::enable_shared_from_this<XPCListener::Impl> {
    enum class Kind { Service, MachService, Anonymous };

    Kind kind;
    std::string name;
    DispatchQueue queue;
    std::mutex mutex;
    std::shared_ptr<XPCListenerDelegate> delegate;
    bool resumed = false;
    bool invalid = false;
    // Our end of the connect channel and the end that endpoints carry.
    FileDescriptor channel;
    FileDescriptor channelPeer;
    // A service's socket pair to its parent, or a Mach service's listening socket.
    FileDescriptor source;
    std::vector<std::uint64_t> tokens;

    Impl(Kind k, std::string n) : kind(k), name(std::move(n)), queue("xpc.listener." + name) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) {
            channel.reset(pair[0]);
            channelPeer.reset(pair[1]);
        }
    }

    // Runs on the event loop. A peer whose user the delegate does not admit is closed here, before
    // it takes a place among the process's connections or any time of the listener's queue.
    void accept(int fd) {
        FileDescriptor socket(fd);
        const auto user = AuditToken::userOfPeer(socket.get());
        std::shared_ptr<XPCListenerDelegate> d;
        {
            std::lock_guard lock(mutex);
            d = delegate;
        }
        if (!user || !d || !d->admitsPeerUser(*user)) return;
        auto impl = std::make_shared<XPCConnectionImpl>(XPCConnectionImpl::Kind::Accepted, name);
        impl->adopt(socket.release());
        auto slot = Admissions::shared().take(*user, XPCConnection(impl).processIdentifier());
        if (!slot) {
            std::fprintf(stderr, "xpc: refused a connection: too many at once\n");
            impl->invalidate();
            return;
        }
        impl->admission = std::move(slot);
        // A service's one client is the process that started it; others may reach the rest.
        if (kind != Kind::Service) impl->closeWhenIdle(kIdleLimit);
        auto self = shared_from_this();
        queue.async([self, impl] {
            XPCConnection connection(impl);
            std::shared_ptr<XPCListenerDelegate> d;
            {
                std::lock_guard lock(self->mutex);
                d = self->delegate;
            }
            XPCListener listener(self);
            bool ok = false;
            try {
                ok = d && d->shouldAcceptNewConnection(listener, connection);
            } catch (...) {
                ok = false;
            }
            if (!ok) connection.invalidate();
        });
    }

    // Reads descriptors sent through a channel; each is a new peer. Returns false at the end.
    bool readChannel(int fd) {
        for (std::size_t pass = 0; pass < kAcceptsPerPass; ++pass) {
            char byte;
            std::vector<FileDescriptor> fds;
            SocketReceive r = receiveWithDescriptors(fd, &byte, 1, 4, fds);
            if (r.wouldBlock) return true;
            if (r.bytes <= 0) return false;
            // One stream socket per packet; anything else is not a connection request.
            for (std::size_t i = 0; i < fds.size(); ++i) {
                int type = 0;
                socklen_t len = sizeof type;
                if (i == 0 && ::getsockopt(fds[i].get(), SOL_SOCKET, SO_TYPE, &type, &len) == 0 &&
                    type == SOCK_STREAM)
                    accept(fds[i].release());
            }
        }
        // The rest on the loop's next pass.
        return true;
    }

    void acceptStream() {
        for (std::size_t pass = 0; pass < kAcceptsPerPass;) {
            int fd = ::accept4(source.get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR) continue;
                return;
            }
            accept(fd);
            ++pass;
        }
    }
};

namespace {
// The descriptor that launchd (or systemd) handed over for a socket name, following the
// LISTEN_FDS protocol: descriptors from 3 on, named in LISTEN_FDNAMES, meant for LISTEN_PID.
int listenDescriptor(const std::string& name) {
    const char* pid = std::getenv("LISTEN_PID");
    const char* count = std::getenv("LISTEN_FDS");
    if (!pid || !count || std::atol(pid) != static_cast<long>(::getpid())) return -1;
    int n = std::atoi(count);
    if (n <= 0) return -1;
    std::vector<std::string> names;
    if (const char* list = std::getenv("LISTEN_FDNAMES")) {
        std::string all = list;
        std::size_t start = 0;
        for (;;) {
            auto colon = all.find(':', start);
            names.push_back(all.substr(start, colon - start));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    for (int i = 0; i < n; ++i) {
        bool match = i < static_cast<int>(names.size()) ? names[i] == name : (n == 1);
        if (match) {
            int fd = 3 + i;
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            return fd;
        }
    }
    return -1;
}
} // namespace

XPCListener XPCListener::service() {
    const char* name = std::getenv("XPC_SERVICE_NAME");
    auto impl = std::make_shared<Impl>(Impl::Kind::Service, name ? name : "");
    const char* fd = std::getenv("XPC_SERVICE_FD");
    if (fd) {
        int f = std::atoi(fd);
        int type = 0;
        socklen_t len = sizeof type;
        if (f > 2 && ::getsockopt(f, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_SEQPACKET) {
            ::fcntl(f, F_SETFD, FD_CLOEXEC);
            impl->source.reset(f);
        }
    }
    ::unsetenv("XPC_SERVICE_FD");
    return XPCListener(impl);
}

XPCListener XPCListener::anonymous() {
    return XPCListener(std::make_shared<Impl>(Impl::Kind::Anonymous, "anonymous"));
}

XPCListener XPCListener::machServiceName(const std::string& name) {
    auto impl = std::make_shared<Impl>(Impl::Kind::MachService, name);
    impl->source.reset(listenDescriptor(name));
    if (impl->source) ::fcntl(impl->source.get(), F_SETFL, ::fcntl(impl->source.get(), F_GETFL) | O_NONBLOCK);
    return XPCListener(impl);
}

void XPCListener::setDelegate(std::shared_ptr<XPCListenerDelegate> delegate) {
    std::lock_guard lock(impl_->mutex);
    impl_->delegate = std::move(delegate);
}

bool XPCListener::isValid() const {
    return impl_->channel && (impl_->kind == Impl::Kind::Anonymous || impl_->source);
}

void XPCListener::resume() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->resumed || impl_->invalid) return;
    impl_->resumed = true;
    auto self = impl_;
    auto& loop = XPCEventLoop::shared();
    if (impl_->channel)
        impl_->tokens.push_back(
            loop.add(impl_->channel.get(), [self] { self->readChannel(self->channel.get()); }));
    if (!impl_->source) return;
    if (impl_->kind == Impl::Kind::MachService) {
        impl_->tokens.push_back(loop.add(impl_->source.get(), [self] { self->acceptStream(); }));
    } else {
        impl_->tokens.push_back(loop.add(impl_->source.get(), [self] {
            if (!self->readChannel(self->source.get())) {
                // The process that started this service is gone, and with it every client.
                std::fflush(stdout);
                ::_exit(0);
            }
        }));
    }
}

void XPCListener::invalidate() {
    std::lock_guard lock(impl_->mutex);
    impl_->invalid = true;
    for (auto t : impl_->tokens)
        XPCEventLoop::shared().remove(t);
    impl_->tokens.clear();
}

XPCListenerEndpoint XPCListener::endpoint() const {
    if (!impl_->channelPeer) return {};
    return XPCListenerEndpoint::adopt(::fcntl(impl_->channelPeer.get(), F_DUPFD_CLOEXEC, 3));
}
