#include "platform/xpc/XPCConnection.hpp"
#include "platform/xpc/UnixSocket.hpp"

#include "platform/xpc/XPCConnectionImpl.hpp"
#include "platform/xpc/XPCEventLoop.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {
thread_local std::shared_ptr<XPCConnectionImpl> tCurrent;

std::string queueLabel(XPCConnectionImpl::Kind kind, const std::string& name) {
    switch (kind) {
    case XPCConnectionImpl::Kind::Service:
        return "xpc.service." + name;
    case XPCConnectionImpl::Kind::MachService:
        return "xpc.mach." + name;
    case XPCConnectionImpl::Kind::Endpoint:
        return "xpc.endpoint";
    case XPCConnectionImpl::Kind::Accepted:
        return "xpc.peer";
    }
    return "xpc";
}

// One-way calls that follow another write within this window are held and go out together at its
// end, so a stream of progress reports costs one write (and one wake-up of the reader) per window
// rather than one per report. A call after a quiet spell goes out at once.
constexpr auto kBurstWindow = std::chrono::microseconds(500);
constexpr std::size_t kMaxHeld = 64 * 1024;

// Flushes the held calls of every connection; a queue of its own, since a connection's queue may
// be busy for a long time with the very work whose reports are held.
DispatchQueue& flushQueue() {
    static DispatchQueue* queue = new DispatchQueue("xpc.flush");
    return *queue;
}

// Writes a and then b, the descriptors with the first byte. The bytes written: all of them unless
// the socket failed (failed is set) or, with MSG_DONTWAIT, would block.
std::size_t sendBuffers(int socket, std::string_view a, std::string_view b, const std::vector<int>& fds,
                        int flags, bool& failed) {
    const std::size_t total = a.size() + b.size();
    std::size_t off = 0;
    bool first = true;
    while (off < total) {
        iovec iov[2];
        int count = 0;
        if (off < a.size()) {
            iov[count++] = {const_cast<char*>(a.data()) + off, a.size() - off};
            if (!b.empty()) iov[count++] = {const_cast<char*>(b.data()), b.size()};
        } else {
            const std::size_t at = off - a.size();
            iov[count++] = {const_cast<char*>(b.data()) + at, b.size() - at};
        }
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<std::size_t>(count);
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * XPCCodec::kMaxDescriptors)] = {};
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
        ssize_t n = ::sendmsg(socket, &msg, MSG_NOSIGNAL | flags);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (flags & MSG_DONTWAIT) && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            failed = true;
            break;
        }
        first = false;
        off += static_cast<std::size_t>(n);
    }
    return off;
}
} // namespace

XPCError xpcConnectionError(std::int64_t code) {
    XPCError e;
    e.domain = XPCConnection::kErrorDomain;
    e.code = code;
    e.userInfo[NSLocalizedDescriptionKey] = code == XPCConnection::kInterrupted
                                                ? "Couldn't communicate with a helper application."
                                                : "The connection was invalidated.";
    return e;
}

XPCConnectionImpl::XPCConnectionImpl(Kind k, std::string n)
    : kind(k), name(std::move(n)), queue(queueLabel(k, name)) {}

XPCConnectionImpl::~XPCConnectionImpl() {
    if (loopToken) XPCEventLoop::shared().remove(loopToken);
    if (fd >= 0) ::close(fd);
}

void XPCConnectionImpl::adopt(int socket) {
    std::lock_guard lock(mutex);
    fd = socket;
    ++socketEpoch;
    peer = AuditToken::ofPeer(socket);
    state = State::Connected;
}

bool XPCConnectionImpl::connectLocked() {
    if (state == State::Connected) return true;
    if (state == State::Invalid) return false;
    int s = -1;
    switch (kind) {
    case Kind::Service:
        s = xpcConnectToService(name);
        break;
    case Kind::MachService:
        s = connectUnixSocket(xpcMachServiceSocketPath(name));
        break;
    case Kind::Endpoint:
        // An endpoint names one run of its listener; once that is gone, so is the connection.
        if (state == State::Initial) s = xpcConnectThroughChannel(endpoint.fd());
        break;
    case Kind::Accepted:
        break;
    }
    if (s < 0) return false;
    fd = s;
    ++socketEpoch;
    peer = AuditToken::ofPeer(s);
    state = State::Connected;
    startReadingLocked();
    return true;
}

void XPCConnectionImpl::startReadingLocked() {
    if (loopToken || fd < 0) return;
    std::weak_ptr<XPCConnectionImpl> weak = weak_from_this();
    // The loop keeps the connection alive while its socket is open.
    auto self = shared_from_this();
    loopToken = XPCEventLoop::shared().add(fd, [self] { self->onReadable(); });
}

void XPCConnectionImpl::resume() {
    std::vector<std::pair<XPCCodec::Frame, std::vector<XPCListenerEndpoint>>> pending;
    {
        std::lock_guard lock(mutex);
        if (resumed || state == State::Invalid) return;
        resumed = true;
        if (state == State::Connected) startReadingLocked();
        pending.swap(beforeResume);
    }
    // Service and Mach-service peers are joined lazily, on the first message.
    if (kind == Kind::Endpoint) {
        bool ok;
        {
            std::lock_guard lock(mutex);
            ok = connectLocked();
        }
        if (!ok) {
            invalidate();
            return;
        }
    }
    for (auto& [frame, keep] : pending)
        if (!write(frame)) break;
}

void XPCConnectionImpl::failReplies(std::map<std::uint64_t, PendingReply> pending, std::int64_t code) {
    if (pending.empty()) return;
    auto self = shared_from_this();
    queue.async([self, pending = std::move(pending), code] {
        for (const auto& [id, p] : pending)
            if (p.error) p.error(xpcConnectionError(code));
    });
}

void XPCConnectionImpl::invalidate() {
    std::function<void()> handler;
    std::map<std::uint64_t, PendingReply> pending;
    {
        std::lock_guard lock(mutex);
        if (state == State::Invalid) return;
        state = State::Invalid;
        if (loopToken) XPCEventLoop::shared().remove(loopToken);
        loopToken = 0;
        if (fd >= 0) ::close(fd);
        fd = -1;
        pending.swap(replies);
        handler = std::move(invalidationHandler);
        invalidationHandler = nullptr;
        interruptionHandler = nullptr;
        beforeResume.clear();
    }
    failReplies(std::move(pending), XPCConnection::kInvalid);
    auto self = shared_from_this();
    // Handlers and exported objects often hold the connection; dropping them after the handler
    // has run breaks those cycles.
    queue.async([self, handler = std::move(handler)] {
        if (handler) handler();
        std::lock_guard lock(self->mutex);
        self->root = {};
        self->objects.clear();
        self->exportedInterface.reset();
    });
}

void XPCConnectionImpl::lost(bool protocolError, std::uint64_t epoch) {
    {
        std::lock_guard lock(mutex);
        if (state != State::Connected || socketEpoch != epoch) return;
        lossIsProtocolError = lossIsProtocolError || protocolError;
        if (lossQueued) return;
        lossQueued = true;
    }
    // Behind the messages already read: a peer that sends its last words and closes at once is
    // heard out before its connection is reported interrupted or invalid.
    queue.async([self = shared_from_this(), epoch] {
        bool protocol;
        {
            std::lock_guard lock(self->mutex);
            protocol = std::exchange(self->lossIsProtocolError, false);
            self->lossQueued = false;
        }
        self->loseNow(protocol, epoch);
    });
}

void XPCConnectionImpl::loseNow(bool protocolError, std::uint64_t epoch) {
    bool reachable = !protocolError && (kind == Kind::Service || kind == Kind::MachService);
    if (!reachable) {
        {
            std::lock_guard lock(mutex);
            if (socketEpoch != epoch) return;
        }
        invalidate();
        return;
    }
    std::function<void()> handler;
    std::map<std::uint64_t, PendingReply> pending;
    {
        std::lock_guard lock(mutex);
        if (state != State::Connected || socketEpoch != epoch) return;
        state = State::Interrupted;
        if (loopToken) XPCEventLoop::shared().remove(loopToken);
        loopToken = 0;
        if (fd >= 0) ::close(fd);
        fd = -1;
        pending.swap(replies);
        objects.clear();
        handler = interruptionHandler;
    }
    failReplies(std::move(pending), XPCConnection::kInterrupted);
    if (handler) queue.async(handler);
}

void XPCConnectionImpl::onReadable() {
    char buf[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * XPCCodec::kMaxDescriptors)];
    int socket;
    std::uint64_t epoch;
    {
        std::lock_guard lock(mutex);
        // A call that was already on its way when reading stopped finds nothing to do.
        if (!loopToken) return;
        socket = fd;
        epoch = socketEpoch;
    }
    if (socket < 0) return;
    // Whole frames go to the queue in order, those of one read as one piece of work.
    std::vector<XPCMessage> batch;
    auto post = [&] {
        if (batch.empty()) return;
        auto self = shared_from_this();
        queue.async([self, batch = std::move(batch)]() mutable {
            for (auto& m : batch)
                self->deliver(std::move(m));
        });
        batch.clear();
    };
    // Nothing more is read from this socket; what was read goes out before the loss does.
    auto stop = [&](bool protocolError) {
        post();
        {
            std::lock_guard lock(mutex);
            if (loopToken && socketEpoch == epoch) {
                XPCEventLoop::shared().remove(loopToken);
                loopToken = 0;
            }
        }
        lost(protocolError, epoch);
    };
    for (;;) {
        iovec iov{buf, sizeof buf};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(socket, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        bool truncated = msg.msg_flags & MSG_CTRUNC;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); n >= 0 && c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i)
                infds_.push_back(reinterpret_cast<int*>(CMSG_DATA(c))[i]);
        }
        if (n <= 0 || truncated || infds_.size() > 4 * XPCCodec::kMaxDescriptors) {
            for (int f : infds_)
                ::close(f);
            infds_.clear();
            stop(n > 0);
            return;
        }
        inbuf_.append(buf, static_cast<std::size_t>(n));
        std::size_t used = 0;
        for (;;) {
            std::string_view rest(inbuf_.data() + used, inbuf_.size() - used);
            if (rest.size() < XPCCodec::kHeaderSize) break;
            auto header = XPCCodec::readHeader(rest);
            if (!header) {
                std::fprintf(stderr, "xpc: refused a frame with a bad header\n");
                stop(true);
                return;
            }
            if (rest.size() < XPCCodec::kHeaderSize + header->payloadSize) break;
            if (infds_.size() < header->descriptorCount) {
                stop(true);
                return;
            }
            std::vector<int> fds(infds_.begin(), infds_.begin() + header->descriptorCount);
            infds_.erase(infds_.begin(), infds_.begin() + header->descriptorCount);
            auto message =
                XPCCodec::decode(rest.substr(XPCCodec::kHeaderSize, header->payloadSize), std::move(fds));
            used += XPCCodec::kHeaderSize + header->payloadSize;
            if (!message) {
                std::fprintf(stderr, "xpc: refused a malformed message\n");
                stop(true);
                return;
            }
            batch.push_back(std::move(*message));
        }
        inbuf_.erase(0, used);
        // A short read took all there was; the loop calls again when more comes.
        if (static_cast<std::size_t>(n) < sizeof buf) break;
    }
    post();
}

void XPCConnectionImpl::deliver(XPCMessage message) {
    struct CurrentScope {
        std::shared_ptr<XPCConnectionImpl> previous;
        explicit CurrentScope(std::shared_ptr<XPCConnectionImpl> c) : previous(std::exchange(tCurrent, c)) {}
        ~CurrentScope() { tCurrent = previous; }
    } scope(shared_from_this());

    // The socket the message came by: the loss of a later one is not its to report.
    std::uint64_t epoch = 0;
    if (message.kind == XPCMessage::Kind::Reply) {
        PendingReply p;
        {
            std::lock_guard lock(mutex);
            epoch = socketEpoch;
            auto it = replies.find(message.replyId);
            if (it == replies.end() || state == State::Invalid) {
                if (state == State::Invalid) return;
                it = replies.end();
            }
            if (it != replies.end()) {
                p = std::move(it->second);
                replies.erase(it);
            }
        }
        if (!p.interface || !p.interface->acceptsReply(p.selector, message.arguments)) {
            std::fprintf(stderr, "xpc: refused an unexpected reply\n");
            loseNow(true, epoch);
            return;
        }
        try {
            if (p.reply) p.reply(message.arguments);
        } catch (...) {
            std::fprintf(stderr, "xpc: a reply handler failed\n");
        }
        return;
    }

    Exported target;
    {
        std::lock_guard lock(mutex);
        if (state == State::Invalid) return;
        epoch = socketEpoch;
        if (message.target == 0) {
            target = root;
            target.interface = exportedInterface;
        } else if (auto it = objects.find(message.target); it != objects.end()) {
            target = it->second;
        }
    }
    if (!target.interface || !target.dispatch || !target.interface->accepts(message)) {
        std::fprintf(stderr, "xpc: refused a call of \"%s\"\n", message.selector.c_str());
        loseNow(true, epoch);
        return;
    }
    XPCInvocation call(shared_from_this(), *target.interface, std::move(message));
    try {
        target.dispatch(call);
    } catch (...) {
        std::fprintf(stderr, "xpc: a call failed\n");
    }
}

bool XPCConnectionImpl::write(const XPCCodec::Frame& frame, bool mayHold) {
    bool unreachable = false, failed = false;
    std::uint64_t epoch = 0;
    {
        std::lock_guard w(writeMutex_);
        int socket = -1;
        {
            std::lock_guard lock(mutex);
            if (!resumed) return false;
            // Nothing to reach when this fails: the peer was never there or is gone for good.
            if (connectLocked()) {
                socket = fd;
                epoch = socketEpoch;
            }
        }
        if (heldEpoch_ != epoch) held_.clear();
        if (socket < 0) {
            unreachable = true;
        } else {
            const auto now = std::chrono::steady_clock::now();
            if (mayHold && frame.fds.empty() && now - lastSend_ < kBurstWindow &&
                held_.size() + frame.bytes.size() <= kMaxHeld) {
                held_ += frame.bytes;
                heldEpoch_ = epoch;
                if (!flushScheduled_) {
                    flushScheduled_ = true;
                    flushLater(lastSend_ + kBurstWindow - now);
                }
                return true;
            }
            if (!frame.fds.empty() && !held_.empty()) {
                sendBuffers(socket, held_, {}, {}, 0, failed);
                held_.clear();
            }
            if (!failed) sendBuffers(socket, held_, frame.bytes, frame.fds, 0, failed);
            held_.clear();
            lastSend_ = now;
        }
    }
    if (unreachable) {
        invalidate();
        return false;
    }
    if (failed) {
        lost(false, epoch);
        return false;
    }
    return true;
}

void XPCConnectionImpl::flushLater(std::chrono::steady_clock::duration delay) {
    // Holds the connection until its held calls are out.
    flushQueue().asyncAfter(delay, [self = shared_from_this()] { self->flushWindow(); });
}

void XPCConnectionImpl::flushWindow() {
    bool failed = false;
    std::uint64_t epoch = 0;
    {
        std::lock_guard w(writeMutex_);
        epoch = heldEpoch_;
        flushScheduled_ = false;
        if (held_.empty()) return;
        int socket = -1;
        {
            std::lock_guard lock(mutex);
            if (state == State::Connected && socketEpoch == heldEpoch_) socket = fd;
        }
        if (socket < 0) {
            held_.clear();
            return;
        }
        // Never blocks the queue that every connection shares: what the peer cannot take yet
        // waits for the next window.
        held_.erase(0, sendBuffers(socket, held_, {}, {}, MSG_DONTWAIT, failed));
        lastSend_ = std::chrono::steady_clock::now();
        if (failed) {
            held_.clear();
        } else if (!held_.empty()) {
            flushScheduled_ = true;
            flushLater(kBurstWindow);
        }
    }
    if (failed) lost(false, epoch);
}

void XPCConnectionImpl::flushHeld() {
    bool failed = false;
    std::uint64_t epoch = 0;
    {
        std::lock_guard w(writeMutex_);
        epoch = heldEpoch_;
        if (held_.empty()) return;
        int socket = -1;
        {
            std::lock_guard lock(mutex);
            if (state == State::Connected && socketEpoch == heldEpoch_) socket = fd;
        }
        if (socket >= 0) sendBuffers(socket, held_, {}, {}, 0, failed);
        held_.clear();
        lastSend_ = std::chrono::steady_clock::now();
    }
    if (failed) lost(false, epoch);
}

void XPCConnectionImpl::sendInvoke(std::uint64_t target, const std::string& selector,
                                   std::vector<XPCValue> arguments,
                                   std::shared_ptr<const XPCInterface> interface,
                                   XPCRemoteObject::ReplyHandler reply, XPCRemoteObject::ErrorHandler error) {
    XPCMessage m;
    m.kind = XPCMessage::Kind::Invoke;
    m.target = target;
    m.selector = selector;
    m.arguments = std::move(arguments);
    const XPCMethod* method = interface ? interface->protocol().method(selector) : nullptr;
    bool wantsReply = method && method->reply.has_value();
    bool invalid;
    {
        std::lock_guard lock(mutex);
        invalid = state == State::Invalid;
        if (!invalid && wantsReply) {
            m.replyId = nextReplyId++;
            replies[m.replyId] = PendingReply{selector, interface, std::move(reply), error};
        }
    }
    auto frame = invalid ? std::nullopt : XPCCodec::encode(m);
    if (!frame) {
        if (!invalid)
            std::fprintf(stderr, "xpc: cannot send \"%s\": the message is too large\n", selector.c_str());
        std::lock_guard lock(mutex);
        if (m.replyId) replies.erase(m.replyId);
        if (error) {
            auto self = shared_from_this();
            queue.async([error] { error(xpcConnectionError(XPCConnection::kInvalid)); });
        }
        return;
    }
    {
        std::lock_guard lock(mutex);
        if (!resumed) {
            std::vector<XPCListenerEndpoint> keep;
            for (const auto& a : m.arguments)
                if (a.type() == XPCValue::Type::Endpoint) keep.push_back(a.endpoint());
            beforeResume.emplace_back(std::move(*frame), std::move(keep));
            return;
        }
    }
    if (!write(*frame, !wantsReply && !error)) {
        // Without a reply, the error handler still learns that the call went nowhere.
        if (!wantsReply && error)
            queue.async([error] { error(xpcConnectionError(XPCConnection::kInvalid)); });
    }
}

void XPCConnectionImpl::sendReply(std::uint64_t replyId, std::vector<XPCValue> arguments) {
    XPCMessage m;
    m.kind = XPCMessage::Kind::Reply;
    m.replyId = replyId;
    m.arguments = std::move(arguments);
    auto frame = XPCCodec::encode(m);
    if (!frame) {
        std::fprintf(stderr, "xpc: cannot send a reply: the message is too large\n");
        return;
    }
    {
        std::lock_guard lock(mutex);
        if (state != State::Connected) return;
    }
    write(*frame);
}

std::uint64_t XPCConnectionImpl::exportObject(Exported exported) {
    std::lock_guard lock(mutex);
    std::uint64_t id = nextObjectId++;
    objects[id] = std::move(exported);
    return id;
}

// ---- XPCConnection

XPCConnection XPCConnection::serviceName(const std::string& name) {
    return XPCConnection(std::make_shared<XPCConnectionImpl>(XPCConnectionImpl::Kind::Service, name));
}

XPCConnection XPCConnection::machServiceName(const std::string& name, Options) {
    return XPCConnection(std::make_shared<XPCConnectionImpl>(XPCConnectionImpl::Kind::MachService, name));
}

XPCConnection XPCConnection::listenerEndpoint(const XPCListenerEndpoint& endpoint) {
    auto impl = std::make_shared<XPCConnectionImpl>(XPCConnectionImpl::Kind::Endpoint, "");
    impl->endpoint = endpoint;
    return XPCConnection(impl);
}

void XPCConnection::setExportedInterface(const XPCInterface& interface) {
    std::lock_guard lock(impl_->mutex);
    impl_->exportedInterface = std::make_shared<const XPCInterface>(interface);
}

void XPCConnection::setExportedDispatch(std::function<void(XPCInvocation&)> dispatch, const XPCProtocol*,
                                        std::shared_ptr<void> keepAlive) {
    std::lock_guard lock(impl_->mutex);
    impl_->root.dispatch = std::move(dispatch);
    impl_->root.keepAlive = std::move(keepAlive);
}

void XPCConnection::setRemoteObjectInterface(const XPCInterface& interface) {
    std::lock_guard lock(impl_->mutex);
    impl_->remoteInterface = std::make_shared<const XPCInterface>(interface);
}

std::optional<XPCRemoteObject> XPCConnection::remoteObject(XPCRemoteObject::ErrorHandler handler) const {
    std::shared_ptr<const XPCInterface> iface;
    {
        std::lock_guard lock(impl_->mutex);
        iface = impl_->remoteInterface;
    }
    if (!iface) return std::nullopt;
    return XPCRemoteObject(impl_, 0, iface, std::move(handler));
}

void XPCConnection::setInvalidationHandler(std::function<void()> handler) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->state != XPCConnectionImpl::State::Invalid) impl_->invalidationHandler = std::move(handler);
}

void XPCConnection::setInterruptionHandler(std::function<void()> handler) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->state != XPCConnectionImpl::State::Invalid) impl_->interruptionHandler = std::move(handler);
}

void XPCConnection::resume() {
    impl_->resume();
}
void XPCConnection::invalidate() {
    impl_->flushHeld();
    impl_->invalidate();
}

pid_t XPCConnection::processIdentifier() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peer ? impl_->peer->pid() : -1;
}

uid_t XPCConnection::effectiveUserIdentifier() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peer ? impl_->peer->uid() : static_cast<uid_t>(-1);
}

std::optional<AuditToken> XPCConnection::auditToken() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peer;
}

std::optional<XPCConnection> XPCConnection::current() {
    if (!tCurrent) return std::nullopt;
    return XPCConnection(tCurrent);
}

// ---- XPCRemoteObject and XPCInvocation

XPCRemoteObject::XPCRemoteObject(std::shared_ptr<XPCConnectionImpl> connection, std::uint64_t target,
                                 std::shared_ptr<const XPCInterface> interface, ErrorHandler errorHandler)
    : connection_(std::move(connection)), target_(target), interface_(std::move(interface)),
      errorHandler_(std::move(errorHandler)) {}

void XPCRemoteObject::send(const std::string& selector, std::vector<XPCValue> arguments,
                           ReplyHandler reply) const {
    connection_->sendInvoke(target_, selector, std::move(arguments), interface_, std::move(reply),
                            errorHandler_);
}

XPCValue XPCRemoteObject::exportDispatcher(std::function<void(XPCInvocation&)> dispatch,
                                           const std::string& selector, std::size_t index) const {
    const XPCInterface* sub = interface_->interfaceFor(selector, index, false);
    if (!sub) {
        std::fprintf(stderr, "xpc: \"%s\" takes no proxy in argument %zu\n", selector.c_str(), index);
        return XPCValue();
    }
    XPCConnectionImpl::Exported e;
    e.interface = std::make_shared<const XPCInterface>(*sub);
    e.dispatch = std::move(dispatch);
    return XPCValue(XPCProxyReference{connection_->exportObject(std::move(e))});
}

XPCInvocation::XPCInvocation(std::shared_ptr<XPCConnectionImpl> connection, const XPCInterface& interface,
                             XPCMessage message)
    : connection_(std::move(connection)), interface_(interface), message_(std::move(message)) {}

std::vector<std::string> XPCInvocation::stringsArgument(std::size_t index) const {
    return argument(index).stringList().value_or(std::vector<std::string>{});
}

std::optional<XPCRemoteObject> XPCInvocation::remoteArgument(std::size_t index) const {
    const XPCValue& v = argument(index);
    if (v.type() != XPCValue::Type::Proxy) return std::nullopt;
    const XPCInterface* sub = interface_.interfaceFor(message_.selector, index, false);
    if (!sub) return std::nullopt;
    return XPCRemoteObject(connection_, v.proxy().objectId, std::make_shared<const XPCInterface>(*sub), {});
}

XPCInvocation::Reply XPCInvocation::reply() const {
    auto sent = std::make_shared<std::atomic<bool>>(false);
    std::uint64_t id = message_.replyId;
    std::weak_ptr<XPCConnectionImpl> weak = connection_;
    return [weak, id, sent](std::vector<XPCValue> arguments) {
        if (id == 0 || sent->exchange(true)) return;
        if (auto c = weak.lock()) c->sendReply(id, std::move(arguments));
    };
}
