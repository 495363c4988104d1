/*
 * Moves messages between a socket and a connection's serial queue. The event loop calls
 * onReadable(), which reads whole frames and queues them; deliver() then runs the exported object
 * or the waiting reply handler on that queue. Outgoing calls and replies are encoded and passed to
 * the burst writer, which asks writeTarget() for a socket and may thereby connect. State shared by
 * these threads is guarded by mutex, and user callbacks run without it. Each socket has an epoch,
 * so that a late failure report cannot take down its successor.
 */
#include "platform/xpc/XPCConnectionImpl.hpp"

#include "platform/xpc/UnixSocket.hpp"
#include "platform/xpc/XPCEventLoop.hpp"

#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {
// Set by deliver() while it handles a message and null otherwise; invalidation, interruption and
// error handlers run from the queue without it.
thread_local std::shared_ptr<XPCConnectionImpl> tCurrent;

// Bytes read from one socket before the reader looks again at what its peer holds.
constexpr std::size_t kReadLimit = 256 * 1024;

// Connections that stopped reading until the process's budget has room again.
std::mutex& budgetWaitMutex() {
    // Allocated once and not freed, so that connections still alive while the process exits can go
    // on using it.
    static std::mutex* m = new std::mutex;
    return *m;
}
std::vector<std::weak_ptr<XPCConnectionImpl>>& budgetWaiters() {
    static auto* list = new std::vector<std::weak_ptr<XPCConnectionImpl>>;
    return *list;
}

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

// Flushes the held calls of every connection; a queue of its own, since a connection's queue may
// be busy for a long time with the very work whose reports are held.
DispatchQueue& flushQueue() {
    static DispatchQueue* queue = new DispatchQueue("xpc.flush");
    return *queue;
}

// Looks at idle connections when their time is up.
DispatchQueue& idleQueue() {
    static DispatchQueue* queue = new DispatchQueue("xpc.idle");
    return *queue;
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

// The label is built from the member name, not from n, which has been moved from by then; this
// relies on name being declared before queue. The writer's callbacks may hold a bare this because
// the writer is a member and ends with the connection.
XPCConnectionImpl::XPCConnectionImpl(Kind k, std::string n)
    : kind(k), name(std::move(n)), queue(queueLabel(k, name)),
      writer_({[this](bool connect) { return writeTarget(connect); },
               [this](std::chrono::steady_clock::duration delay, bool stallCheck) {
                   flushLater(delay, stallCheck);
               },
               [this](bool on) { watchWritable(on); }}) {}

XPCConnectionImpl::~XPCConnectionImpl() {
    if (loopToken) XPCEventLoop::shared().remove(loopToken);
    // What a frame under way held is given back here, when the connection went without reading
    // to its end.
    reader_.drop();
    resumeBudgetWaiters();
}

// Only records the socket. Reading starts in resume(), so no message arrives before the owner has
// set the exported object and handlers.
void XPCConnectionImpl::adopt(int socket) {
    std::lock_guard lock(mutex);
    fd.reset(socket);
    ++socketEpoch;
    peer = AuditToken::ofPeer(socket);
    state = State::Connected;
}

// Makes sure there is a socket, with mutex held by the caller. It is reached only once the
// connection is resumed, from resume() or writeTarget(). Invalid is final, while Initial and
// Interrupted may try to connect.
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
        // An accepted peer came in through adopt() and there is no address to reach it again.
        break;
    }
    if (s < 0) return false;
    fd.reset(s);
    // Reports about the former socket become stale here. If a write failed on epoch 1 and a new
    // socket has made it 2, lost(false, 1) returns without effect.
    ++socketEpoch;
    peer = AuditToken::ofPeer(s);
    state = State::Connected;
    startReadingLocked();
    return true;
}

// Expects mutex to be held, and does nothing when the socket is already registered or there is
// none.
void XPCConnectionImpl::startReadingLocked() {
    if (loopToken || !fd) return;
    std::weak_ptr<XPCConnectionImpl> weak = weak_from_this();
    // The loop keeps the connection alive while its socket is open.
    auto self = shared_from_this();
    // These callbacks and the loop form an ownership cycle with the connection. It lasts until the
    // token is removed, so each path that gives up the socket must remove it.
    loopToken = XPCEventLoop::shared().add(
        fd.get(), [self] { self->onReadable(); }, [self] { self->onWritable(); });
    // Applies a write wait or a reading pause that was recorded while no socket was registered.
    if (writeWatched_ || readPaused_) XPCEventLoop::shared().watch(loopToken, !readPaused_, writeWatched_);
}

void XPCConnectionImpl::watchWritable(bool on) {
    std::lock_guard lock(mutex);
    // Remembered even without a token, so that startReadingLocked() can pass it on.
    writeWatched_ = on;
    if (loopToken) XPCEventLoop::shared().watch(loopToken, !readPaused_, on);
}

void XPCConnectionImpl::pauseReadingLocked() {
    readPaused_ = true;
    if (loopToken) XPCEventLoop::shared().watch(loopToken, false, writeWatched_);
}

void XPCConnectionImpl::resumeReading() {
    std::lock_guard lock(mutex);
    // Both limits must have room. Extra calls do no harm, so a connection may be woken by its own
    // deliveries as well as by the budget waiters.
    if (!readPaused_ || queuedFrames_ >= kMaxQueuedFrames || queuedCost_ >= kMaxQueuedCost) return;
    readPaused_ = false;
    if (loopToken) XPCEventLoop::shared().watch(loopToken, true, writeWatched_);
}

void XPCConnectionImpl::delivered(uid_t user, std::size_t cost) {
    {
        // The connection's own counts go down before resumeReading() checks them, and the user's
        // budget is released before any reader is woken; in another order the readers could find
        // no room and stay paused.
        std::lock_guard lock(mutex);
        --queuedFrames_;
        queuedCost_ -= cost;
        lastHeard_ = std::chrono::steady_clock::now();
    }
    XPCFrameReader::release(user, cost);
    resumeReading();
    resumeBudgetWaiters();
}

void XPCConnectionImpl::resumeBudgetWaiters() {
    std::vector<std::weak_ptr<XPCConnectionImpl>> waiting;
    {
        std::lock_guard lock(budgetWaitMutex());
        // Each looks again at the room its own user has.
        if (budgetWaiters().empty()) return;
        // The list is emptied under the lock but walked after it is let go. A pointer locked below
        // may turn out to be the last owner, and the destructor calls this function again, which
        // would deadlock on the same mutex.
        waiting.swap(budgetWaiters());
    }
    for (auto& w : waiting)
        if (auto c = w.lock()) c->resumeReading();
}

void XPCConnectionImpl::waitForBudget() {
    std::lock_guard wait(budgetWaitMutex());
    // Looked at again under the waiters' lock: room given back since the reader looked found
    // nobody waiting to wake.
    if (reader_.mayRead()) return;
    {
        // The waiters' lock is taken before the connection's mutex here, so no code may take them
        // the other way round. Holding both steps under the waiters' lock means that a waker sees
        // the connection paused and listed, or not at all.
        std::lock_guard lock(mutex);
        pauseReadingLocked();
    }
    budgetWaiters().push_back(weak_from_this());
}

void XPCConnectionImpl::closeWhenIdle(std::chrono::steady_clock::duration limit) {
    {
        std::lock_guard lock(mutex);
        // The idle time counts from this call; left at its initial value, lastHeard_ could make
        // the first check close the connection at once.
        lastHeard_ = std::chrono::steady_clock::now();
    }
    checkIdleAfter(limit, limit);
}

void XPCConnectionImpl::checkIdleAfter(std::chrono::steady_clock::duration delay,
                                       std::chrono::steady_clock::duration limit) {
    // A weak pointer lets the connection end while a check is pending.
    idleQueue().asyncAfter(delay, [weak = weak_from_this(), limit] {
        auto self = weak.lock();
        if (!self) return;
        std::chrono::steady_clock::duration left;
        {
            std::lock_guard lock(self->mutex);
            if (self->state == State::Invalid) return;
            const auto now = std::chrono::steady_clock::now();
            // A call being served, a reply awaited or a frame that waits for room is work under
            // way, however long the peer stays silent meanwhile.
            if (self->queuedFrames_ > 0 || !self->replies.empty() || self->readPaused_)
                self->lastHeard_ = now;
            // With a limit of 60 seconds and the peer last heard at second 20, the check at second
            // 60 finds 20 + 60 - 60 = 20 seconds left and looks again then. When work is under
            // way, lastHeard_ has just become now, so the full limit is left.
            left = self->lastHeard_ + limit - now;
        }
        if (left > std::chrono::steady_clock::duration::zero()) {
            self->checkIdleAfter(left, limit);
            return;
        }
        std::fprintf(stderr, "xpc: closed a connection that sent nothing for %lld seconds\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
        self->invalidate();
    });
}

void XPCConnectionImpl::onWritable() {
    handle(writer_.flush());
}

// Acts only on Failed and Stalled; other outcomes pass without effect.
void XPCConnectionImpl::handle(const XPCBurstWriter::Result& r) {
    if (r.outcome == XPCBurstWriter::Outcome::Failed) {
        lost(false, r.epoch);
    } else if (r.outcome == XPCBurstWriter::Outcome::Stalled) {
        std::fprintf(stderr, "xpc: gave up on a peer that takes nothing\n");
        {
            std::lock_guard lock(mutex);
            // Reading stops at once, without waiting for the queued loss. The epoch check spares a
            // socket that has replaced the stalled one since.
            if (loopToken && socketEpoch == r.epoch) {
                XPCEventLoop::shared().remove(loopToken);
                loopToken = 0;
            }
        }
        lost(false, r.epoch);
    }
}

void XPCConnectionImpl::resume() {
    std::vector<std::pair<XPCCodec::Frame, std::vector<XPCListenerEndpoint>>> pending;
    {
        std::lock_guard lock(mutex);
        // A second call does nothing, and an invalid connection cannot be brought back.
        if (resumed || state == State::Invalid) return;
        resumed = true;
        if (state == State::Connected) startReadingLocked();
        // Taken out under the lock and written after it, because write() comes back to
        // writeTarget(), which locks mutex itself.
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
            // The calls made before resume() registered their replies already, so this also
            // reports kInvalid to their error handlers.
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
    // The error handlers run on the queue and without mutex, so they may use the connection again.
    // The map is sorted by reply id, so they run in the order in which the replies were
    // registered.
    queue.async([self, pending = std::move(pending), code] {
        for (const auto& [id, p] : pending)
            if (p.error) p.error(xpcConnectionError(code));
    });
}

// Ends the connection for good, from any state and thread. The first caller does the work and
// later ones return at the state check, so the invalidation handler runs at most once.
void XPCConnectionImpl::invalidate() {
    std::function<void()> handler;
    std::map<std::uint64_t, PendingReply> pending;
    std::shared_ptr<void> admitted;
    {
        std::lock_guard lock(mutex);
        if (state == State::Invalid) return;
        state = State::Invalid;
        // Moved to a local so that the place is given up when this function returns, after mutex
        // has been released.
        admitted = std::move(admission);
        if (loopToken) XPCEventLoop::shared().remove(loopToken);
        loopToken = 0;
        fd.reset();

        pending.swap(replies);
        handler = std::move(invalidationHandler);
        invalidationHandler = nullptr;
        interruptionHandler = nullptr;
        beforeResume.clear();
    }
    // Queued ahead of the invalidation handler, so callers learn of their failed calls before the
    // owner hears that the connection is gone.
    failReplies(std::move(pending), XPCConnection::kInvalid);
    auto self = shared_from_this();
    // Handlers and exported objects often hold the connection; dropping them after the handler
    // has run breaks those cycles.
    queue.async([self, handler = std::move(handler)] {
        if (handler) handler();
        // Locked only after the handler has returned, since the handler may call methods that take
        // this mutex, which is not recursive.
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
        // Merged before the early return, so a protocol error can still sharpen a loss that is
        // already queued. If a failed write queues lost(false, 3) and the reader then reports
        // lost(true, 3), the one queued task calls loseNow(true, 3), which invalidates even a
        // service connection.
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
            // Read when the task runs, not when it was queued, to take in reports that joined
            // meanwhile.
            protocol = std::exchange(self->lossIsProtocolError, false);
            self->lossQueued = false;
        }
        self->loseNow(protocol, epoch);
    });
}

void XPCConnectionImpl::loseNow(bool protocolError, std::uint64_t epoch) {
    // Only named services can be joined again. A peer that broke the protocol is not given another
    // chance, whatever its kind.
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
        fd.reset();

        pending.swap(replies);
        // Objects exported by id were known to the lost peer only, while root stays for the next
        // one. nextObjectId is not reset, so an old id cannot come to mean a new object.
        objects.clear();
        // Copied, not moved, because the connection may be interrupted again after it reconnects.
        handler = interruptionHandler;
    }
    failReplies(std::move(pending), XPCConnection::kInterrupted);
    if (handler) queue.async(handler);
}

// Runs on the event loop. It checks the limits, reads up to kReadLimit, queues what came, and then
// acts on the reader's status: keep going, wait for budget, or report the loss.
void XPCConnectionImpl::onReadable() {
    int socket;
    std::uint64_t epoch;
    uid_t user;
    {
        std::lock_guard lock(mutex);
        lastHeard_ = std::chrono::steady_clock::now();
        // A call that was already on its way when reading stopped finds nothing to do.
        if (!loopToken || readPaused_) return;
        // What this peer has sent waits on the queue: it may send more once that is delivered.
        if (queuedFrames_ >= kMaxQueuedFrames || queuedCost_ >= kMaxQueuedCost) {
            pauseReadingLocked();
            return;
        }
        socket = fd.get();
        epoch = socketEpoch;
        user = peer ? peer->uid() : static_cast<uid_t>(-1);
    }
    if (socket < 0) return;
    // Set before each read because a reconnected socket may belong to another user, whose budget
    // is then the one to charge.
    reader_.setPeerUser(user);
    // Whole frames go to the queue in order, those of one read as one piece of work.
    std::vector<XPCFrameReader::Message> batch;
    const XPCFrameReader::Status status = reader_.readFrom(socket, kReadLimit, batch);
    if (!batch.empty()) {
        std::size_t cost = 0;
        for (const auto& m : batch)
            cost += m.cost;
        {
            std::lock_guard lock(mutex);
            // Counted before the batch is queued; otherwise delivered() could subtract first and
            // take the unsigned counts below zero.
            queuedFrames_ += batch.size();
            queuedCost_ += cost;
        }
        // The user is captured with the batch, so the cost goes back to the budget it was charged
        // to even if peer has changed by then. Each message is given back on its own, which lets
        // reading resume in the middle of a batch.
        queue.async([self = shared_from_this(), batch = std::move(batch), user]() mutable {
            for (auto& m : batch) {
                self->deliver(std::move(m.message));
                self->delivered(user, m.cost);
            }
        });
    }
    if (status == XPCFrameReader::Status::Open) return;
    if (status == XPCFrameReader::Status::Waiting) {
        waitForBudget();
        return;
    }
    // What the reader held is given back.
    resumeBudgetWaiters();
    // Nothing more is read from this socket; what was read goes out before the loss does.
    {
        std::lock_guard lock(mutex);
        if (loopToken && socketEpoch == epoch) {
            XPCEventLoop::shared().remove(loopToken);
            loopToken = 0;
        }
    }
    lost(status == XPCFrameReader::Status::ProtocolError, epoch);
}

// Handles one message on the connection's queue. Replies go to the handler registered by
// sendInvoke(), and calls to the root or to an object from exportObject(). A message that does not
// fit its interface costs the peer the connection.
void XPCConnectionImpl::deliver(XPCMessage message) {
    struct CurrentScope {
        std::shared_ptr<XPCConnectionImpl> previous;
        // The former value is put back on every way out, including the early returns below.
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
                // Removed before the handler runs, so a second reply with the same id finds
                // nothing and is refused.
                replies.erase(it);
            }
        }
        // An unknown id leaves p empty, so its null interface leads here as well as arguments of
        // the wrong shape.
        if (!p.interface || !p.interface->acceptsReply(p.selector, message.arguments)) {
            std::fprintf(stderr, "xpc: refused an unexpected reply\n");
            loseNow(true, epoch);
            return;
        }
        try {
            if (p.reply) p.reply(message.arguments);
        } catch (...) {
            // Exceptions stop here so that the rest of the batch is still delivered and its cost
            // given back.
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
            // Copied under the lock and called without it, as the object may reply or send through
            // this connection. The copy also keeps the object alive if invalidate() clears root
            // meanwhile.
            target = root;
            target.interface = exportedInterface;
        } else if (auto it = objects.find(message.target); it != objects.end()) {
            target = it->second;
        }
    }
    // Must come before the refusal, which would end the connection over a call the interface
    // chooses to pass over.
    if (target.interface && target.interface->ignores(message)) return;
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

// Tells the writer where to write. Socket and epoch are read under one lock, so they belong
// together and a failure is later charged to the right socket. With connect false, a missing
// connection is not made anew.
XPCBurstWriter::Target XPCConnectionImpl::writeTarget(bool connect) {
    std::lock_guard lock(mutex);
    XPCBurstWriter::Target t;
    t.resumed = resumed;
    if (!resumed) return t;
    if (connect ? connectLocked() : state == State::Connected) t.socket = fd.get();
    t.epoch = socketEpoch;
    return t;
}

// Passes a frame to the writer and turns its outcome into connection state. False means the frame
// did not go out; unless the connection was not resumed, invalidation or loss handling has been
// set off by then. Callers must not hold mutex.
bool XPCConnectionImpl::write(const XPCCodec::Frame& frame, bool mayHold) {
    const auto r = writer_.write(frame, mayHold);
    switch (r.outcome) {
    case XPCBurstWriter::Outcome::Sent:
        return true;
    case XPCBurstWriter::Outcome::NotResumed:
        return false;
    case XPCBurstWriter::Outcome::Unreachable:
        // Nothing to reach: the peer was never there or is gone for good.
        invalidate();
        return false;
    case XPCBurstWriter::Outcome::Failed:
    case XPCBurstWriter::Outcome::Stalled:
        handle(r);
        return false;
    }
    return false;
}

void XPCConnectionImpl::flushLater(std::chrono::steady_clock::duration delay, bool stallCheck) {
    // Holds the connection until its held calls are out.
    flushQueue().asyncAfter(delay, [self = shared_from_this(), stallCheck] {
        // The result has to go through handle(), since no sender is left waiting to notice a
        // failure.
        self->handle(self->writer_.flush(false, stallCheck));
    });
}

void XPCConnectionImpl::flushHeld() {
    handle(writer_.flush(true));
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
    // The protocol decides whether a reply is awaited, not whether the caller passed a handler.
    bool wantsReply = method && method->reply.has_value();
    bool invalid;
    {
        std::lock_guard lock(mutex);
        invalid = state == State::Invalid;
        if (!invalid && wantsReply) {
            // Ids start at 1, which lets the clean-up below take 0 to mean that no reply was
            // registered.
            m.replyId = nextReplyId++;
            // The error handler is copied because the failure paths below still need it.
            replies[m.replyId] = PendingReply{selector, interface, std::move(reply), error};
        }
    }
    auto frame = invalid ? std::nullopt : XPCCodec::encode(m);
    if (!frame) {
        if (!invalid)
            std::fprintf(stderr, "xpc: cannot send \"%s\": the message is too large\n", selector.c_str());
        std::lock_guard lock(mutex);
        // Withdrawn so that a later loss does not report the same call a second time.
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
            // Kept beside the frame so that these endpoints live until resume() has written it.
            for (const auto& a : m.arguments)
                if (a.type() == XPCValue::Type::Endpoint) keep.push_back(a.endpoint());
            beforeResume.emplace_back(std::move(*frame), std::move(keep));
            return;
        }
    }
    // The writer may hold back only a call that has neither reply nor error handler, as a later
    // failure of it concerns nobody. When a reply was registered, its error handler is called
    // through failReplies() by the loss itself, so queueing it here too would call it twice.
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
        // Dropped unless connected: the peer that asked is gone, and writing could otherwise join
        // a new one that never made the call.
        if (state != State::Connected) return;
    }
    write(*frame);
}

std::uint64_t XPCConnectionImpl::exportObject(Exported exported) {
    std::lock_guard lock(mutex);
    // Ids start at 1 because target 0 stands for root. The entry stays until interruption or
    // invalidation clears the map.
    std::uint64_t id = nextObjectId++;
    objects[id] = std::move(exported);
    return id;
}

std::shared_ptr<XPCConnectionImpl> XPCConnectionImpl::current() {
    return tCurrent;
}
