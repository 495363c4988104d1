/*
 * Drives XPC connections over real local sockets, either from both public ends (a listener, its
 * endpoint and typed proxies) or with the test itself writing and reading encoded frames at one
 * end. The trait specialisations join the small protocols to the wire: a proxy call leaves as a
 * selector with arguments, and dispatch turns an incoming call back into a method call on the
 * exported object. Delegates accept, refuse, stall or answer slowly, as a test needs. Interfaces,
 * exported objects and handlers are set before resume(), because messages and losses can arrive
 * from then on. Results come in asynchronously, so tests wait for them with a deadline.
 */
#include "platform/xpc/XPCConnection.hpp"
#include "platform/xpc/XPCConnectionImpl.hpp"
#include "platform/xpc/XPCEventLoop.hpp"
#include "platform/xpc/XPCListener.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// A small pair of protocols: a service that echoes and counts back through a proxy argument.
class TickProtocol {
public:
    virtual ~TickProtocol() = default;
    virtual void tick(std::int64_t n) = 0;
};

class EchoProtocol {
public:
    virtual ~EchoProtocol() = default;
    virtual void echo(const std::string& text, std::function<void(std::string)> reply) = 0;
    virtual void count(std::int64_t n, std::shared_ptr<TickProtocol> ticker) = 0;
};
} // namespace

template <> struct XPCProtocolTraits<TickProtocol> {
    static const XPCProtocol& protocol() {
        // A function-local static is built once, on first use, so the reference handed out stays
        // valid for the rest of the program. The nullopt stands where a reply list would be: tick:
        // is one-way.
        static const XPCProtocol p("TickProtocol", {{"tick:", {XPCType::Integer}, std::nullopt}});
        return p;
    }
    // The protocol lists a single selector, so there is nothing to branch on. A second method
    // would need a selector test here, as in the EchoProtocol version.
    static void dispatch(TickProtocol& o, XPCInvocation& call) { o.tick(call.argument(0).integer()); }
    // Wraps the remote object in a local class that turns the virtual call into a send. Callers
    // hold a plain TickProtocol and the selector string stays inside this trait.
    static std::shared_ptr<TickProtocol> proxy(XPCRemoteObject remote) {
        struct P : TickProtocol {
            XPCRemoteObject r;
            explicit P(XPCRemoteObject x) : r(std::move(x)) {}
            void tick(std::int64_t n) override { r.send("tick:", {n}); }
        };
        return std::make_shared<P>(std::move(remote));
    }
};

template <> struct XPCProtocolTraits<EchoProtocol> {
    static const XPCProtocol& protocol() {
        // echo declares a reply of one string, so its message has to carry a reply id. count is
        // one-way, and its Object argument travels as a reference through which the other side can
        // call back.
        static const XPCProtocol p(
            "EchoProtocol", {{"echo:withReply:", {XPCType::String}, std::vector<XPCType>{XPCType::String}},
                             {"count:ticker:", {XPCType::Integer, XPCType::Object}, std::nullopt}});
        return p;
    }
    static void dispatch(EchoProtocol& o, XPCInvocation& call) {
        if (call.selector() == "echo:withReply:") {
            // The reply function is captured by value, so the service may keep the callback and
            // answer after dispatch has returned.
            auto reply = call.reply();
            o.echo(call.argument(0).string(), [reply](std::string s) { reply({std::move(s)}); });
        } else {
            // Reached for count:ticker:, the one other selector in the protocol. A third method
            // needs its own branch, or it would be run as count. The ticker may be null, and
            // EchoService tests for that.
            o.count(call.argument(0).integer(), call.proxyArgument<TickProtocol>(1));
        }
    }
    static std::shared_ptr<EchoProtocol> proxy(XPCRemoteObject remote) {
        struct P : EchoProtocol {
            XPCRemoteObject r;
            explicit P(XPCRemoteObject x) : r(std::move(x)) {}
            void echo(const std::string& t, std::function<void(std::string)> reply) override {
                r.send("echo:withReply:", {t},
                       [reply](const std::vector<XPCValue>& a) { reply(a[0].string()); });
            }
            void count(std::int64_t n, std::shared_ptr<TickProtocol> ticker) override {
                // The selector and index name the same argument slot as the setInterface call in
                // echoInterface(). If the argument moves, both places have to change together.
                r.send("count:ticker:", {n, r.exportArgument(ticker, "count:ticker:", 1)});
            }
        };
        return std::make_shared<P>(std::move(remote));
    }
};

namespace {
XPCInterface tickInterface() {
    return XPCInterface::withProtocol(XPCProtocolTraits<TickProtocol>::protocol());
}
XPCInterface echoInterface() {
    auto i = XPCInterface::withProtocol(XPCProtocolTraits<EchoProtocol>::protocol());
    // Argument 1 of count:ticker: is an object, so the interface it speaks has to be named as
    // well. Client and service both build their interface here, which keeps the two sides in
    // agreement.
    i.setInterface(tickInterface(), "count:ticker:", 1, false);
    return i;
}

// Pairs a mutex with a condition variable. What a predicate reads should change under m, or be
// atomic and be followed by notify(). Otherwise a change could fall between the predicate's test
// and the start of the wait, and the wake-up would be missed.
struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    // Returns the predicate's last value, so false means that the time ran out, after five seconds
    // by default. The predicate runs with m held and must not lock it again.
    template <class F> bool until(F pred, int ms = 5000) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
    }
    void notify() {
        // Taking the lock, though nothing is written here, makes the notifier wait until a waiter
        // that has just seen a false predicate is really asleep. It also means that a caller must
        // not already hold m.
        std::lock_guard lock(m);
        cv.notify_all();
    }
};

class EchoService : public EchoProtocol {
public:
    void echo(const std::string& text, std::function<void(std::string)> reply) override {
        reply("echo " + text);
    }
    // Ticks run from 1 to n, so count(3) gives 1, 2, 3. With n of zero or less, or with a null
    // ticker, nothing is sent back.
    void count(std::int64_t n, std::shared_ptr<TickProtocol> ticker) override {
        for (std::int64_t i = 1; i <= n; ++i)
            if (ticker) ticker->tick(i);
    }
};

// Serves an EchoService on each connection it accepts, with a fresh service object for each one.
class Delegate : public XPCListenerDelegate {
public:
    std::atomic<int> accepted{0};
    std::atomic<bool> refuse{false};
    // Holds a handle to each accepted connection for as long as the delegate lives. Additions are
    // made under m.
    std::vector<XPCConnection> connections;
    std::mutex m;
    bool shouldAcceptNewConnection(XPCListener&, XPCConnection c) override {
        if (refuse) return false;
        // The interface and the object must be in place before resume(), since a client may have
        // sent its first call already and it can be delivered at once.
        c.setExportedInterface(echoInterface());
        c.setExportedObject<EchoProtocol>(std::make_shared<EchoService>());
        c.resume();
        ++accepted;
        std::lock_guard lock(m);
        connections.push_back(c);
        return true;
    }
};

class Ticks : public TickProtocol {
public:
    // Not owned, and used without a null test, so it has to be set before the first tick arrives.
    Waiter* w;
    std::mutex m;
    std::vector<std::int64_t> seen;
    std::vector<bool> onQueueOfConnection;
    std::optional<XPCConnection> expected;
    void tick(std::int64_t n) override {
        std::lock_guard lock(m);
        seen.push_back(n);
        // The comparison is made inside the call because current() depends on where the code is
        // running. Asked later from the test's thread, it would say nothing about this tick.
        onQueueOfConnection.push_back(XPCConnection::current() == expected);
        w->notify();
    }
};
} // namespace

TEST(XPCConnectionTest, CallsRepliesAndProxyArgumentsThroughAnEndpoint) {
    auto listener = XPCListener::anonymous();
    auto delegate = std::make_shared<Delegate>();
    listener.setDelegate(delegate);
    listener.resume();

    auto c = XPCConnection::listenerEndpoint(listener.endpoint());
    c.setRemoteObjectInterface(echoInterface());
    c.resume();
    // The listener lives in the test's own process, so the peer's process id is our own.
    EXPECT_EQ(c.processIdentifier(), ::getpid());

    Waiter w;
    std::string answer;
    auto proxy = c.remoteObjectProxy<EchoProtocol>();
    ASSERT_TRUE(proxy);
    // The string is written under the waiter's mutex, the same one that until() holds while its
    // predicate reads it.
    proxy->echo("hi", [&](std::string s) {
        std::lock_guard lock(w.m);
        answer = s;
        w.cv.notify_all();
    });
    ASSERT_TRUE(w.until([&] { return !answer.empty(); }));
    EXPECT_EQ(answer, "echo hi");

    auto ticks = std::make_shared<Ticks>();
    ticks->w = &w;
    ticks->expected = c;
    proxy->count(500, ticks);
    ASSERT_TRUE(w.until([&] { return ticks->seen.size() == 500; }));
    // The service counts from 1, so index 0 must hold 1 and index 499 must hold 500. A lost,
    // doubled or swapped tick shows up at its first wrong index.
    for (std::int64_t i = 0; i < 500; ++i)
        ASSERT_EQ(ticks->seen[i], i + 1) << "in order";
    EXPECT_EQ(std::count(ticks->onQueueOfConnection.begin(), ticks->onQueueOfConnection.end(), true), 500)
        << "callbacks arrive on the queue of the connection that carried the request";

    // A proxy of another protocol is refused: the remote interface says what the peer is.
    EXPECT_FALSE(c.remoteObjectProxy<TickProtocol>());
}

TEST(XPCConnectionTest, TwoConnectionsToOneEndpointAreSeparatePeers) {
    auto listener = XPCListener::anonymous();
    auto delegate = std::make_shared<Delegate>();
    listener.setDelegate(delegate);
    listener.resume();
    // One endpoint value serves for both connections. Each use has to reach the delegate as a peer
    // of its own, hence two accepts and two replies.
    auto endpoint = listener.endpoint();
    Waiter w;
    std::atomic<int> replies{0};
    std::vector<XPCConnection> cs;
    for (int i = 0; i < 2; ++i) {
        auto c = XPCConnection::listenerEndpoint(endpoint);
        c.setRemoteObjectInterface(echoInterface());
        c.resume();
        c.remoteObjectProxy<EchoProtocol>()->echo("x", [&](std::string) {
            ++replies;
            w.notify();
        });
        // Keeps a handle beyond the loop body, while the reply is still awaited.
        cs.push_back(c);
    }
    ASSERT_TRUE(w.until([&] { return replies == 2; }));
    EXPECT_EQ(delegate->accepted, 2);
}

TEST(XPCConnectionTest, RefusedConnectionIsInvalidatedAndItsRepliesFail) {
    auto listener = XPCListener::anonymous();
    auto delegate = std::make_shared<Delegate>();
    // Set before resume(), so that the first peer already meets the refusal.
    delegate->refuse = true;
    listener.setDelegate(delegate);
    listener.resume();

    auto c = XPCConnection::listenerEndpoint(listener.endpoint());
    Waiter w;
    std::atomic<bool> invalidated{false};
    std::optional<XPCError> error;
    bool replied = false;
    c.setRemoteObjectInterface(echoInterface());
    c.setInvalidationHandler([&] {
        invalidated = true;
        w.notify();
    });
    c.resume();
    // A refusal has to show in two places: the pending call's error handler and the connection's
    // invalidation handler. The test waits for both and accepts either order. The optional is not
    // atomic, so it is written under w.m, whereas the atomic flag needs just notify().
    c.remoteObjectProxyWithErrorHandler<EchoProtocol>([&](const XPCError& e) {
         std::lock_guard lock(w.m);
         error = e;
         w.cv.notify_all();
     })->echo("x", [&](std::string) { replied = true; });
    ASSERT_TRUE(w.until([&] { return invalidated && error.has_value(); }));
    EXPECT_FALSE(replied);
}

namespace {
// Serves only while it is told to admit the peers' user; counts the peers that reached its check.
class UserDelegate : public Delegate {
public:
    std::atomic<bool> admitUser{false};
    std::atomic<int> checked{0};
    bool admitsPeerUser(uid_t) override { return admitUser; }
    bool shouldAcceptNewConnection(XPCListener& listener, XPCConnection c) override {
        // Counted before the base class decides, so a peer that it refuses would be counted too.
        ++checked;
        return Delegate::shouldAcceptNewConnection(listener, c);
    }
};
} // namespace

TEST(XPCConnectionTest, PeersOfAUserTheListenerDoesNotServeAreClosedBeforeTheyTakeAPlace) {
    auto listener = XPCListener::anonymous();
    auto delegate = std::make_shared<UserDelegate>();
    listener.setDelegate(delegate);
    listener.resume();
    // More peers than the process serves at once, each held open until it is closed on.
    int closed = 0;
    for (int i = 0; i < 80; ++i) {
        int fd = xpcConnectThroughChannel(listener.endpoint().fd());
        ASSERT_GE(fd, 0);
        // With a receive timeout, a peer that is wrongly kept makes read() fail after five seconds
        // instead of hanging the test.
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char c;
        // read() gives 0 at the end of the stream and -1 on a timeout, so just the sockets that
        // were really closed add 1.
        closed += ::read(fd, &c, 1) == 0;
        ::close(fd);
    }
    EXPECT_EQ(closed, 80);
    // A count of zero shows that the user check comes before shouldAcceptNewConnection(), not
    // after it.
    EXPECT_EQ(delegate->checked, 0) << "refused peers took the listener's queue";

    // None of them kept a place: a peer of a user it serves is answered.
    delegate->admitUser = true;
    auto c = XPCConnection::listenerEndpoint(listener.endpoint());
    c.setRemoteObjectInterface(echoInterface());
    c.resume();
    Waiter w;
    std::string got;
    c.remoteObjectProxy<EchoProtocol>()->echo("in", [&](std::string s) {
        std::lock_guard lock(w.m);
        got = s;
        w.cv.notify_all();
    });
    EXPECT_TRUE(w.until([&] { return !got.empty(); }));
    EXPECT_EQ(got, "echo in");
    c.invalidate();
}

TEST(XPCConnectionTest, StaleEndpointFails) {
    XPCListenerEndpoint endpoint;
    {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        // The test closes pair[0] alone and leaves pair[1] to the endpoint. What remains is a
        // valid descriptor whose other end is gone.
        endpoint = XPCListenerEndpoint::adopt(pair[1]);
        ::close(pair[0]); // the listener behind it has gone
    }
    auto c = XPCConnection::listenerEndpoint(endpoint);
    Waiter w;
    std::atomic<bool> invalidated{false};
    // The test sees the failure through this handler and not through a result of
    // listenerEndpoint(), so the handler has to be set before resume().
    c.setInvalidationHandler([&] {
        invalidated = true;
        w.notify();
    });
    c.setRemoteObjectInterface(echoInterface());
    c.resume();
    ASSERT_TRUE(w.until([&] { return invalidated.load(); }));
}

TEST(XPCConnectionTest, MalformedOrUnexpectedInputClosesOnlyThatConnection) {
    auto listener = XPCListener::anonymous();
    auto delegate = std::make_shared<Delegate>();
    listener.setDelegate(delegate);
    listener.resume();
    auto endpoint = listener.endpoint();

    // Writes a 32-bit value lowest byte first, whatever the host's byte order: le32(4) gives the
    // bytes 04 00 00 00.
    auto le32 = [](std::uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return s;
    };
    // Encodes properly but breaks the interface: echo:withReply: declares a string and gets an
    // integer.
    XPCMessage wrongTypes;
    wrongTypes.selector = "echo:withReply:";
    wrongTypes.replyId = 1;
    wrongTypes.arguments = {XPCValue(std::int64_t{5})};
    // The copy keeps replyId 1, and its argument is a valid string, so the selector is the one
    // thing wrong with it.
    XPCMessage unknown = wrongTypes;
    unknown.selector = "format:disk:";
    unknown.arguments = {XPCValue("x")};
    XPCMessage noReply = wrongTypes;
    // A reply id of 0 means that no reply is asked for, which contradicts the reply that
    // echo:withReply: declares.
    noReply.replyId = 0;
    noReply.arguments = {XPCValue("x")};
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The hand-made headers are two words, the payload size and the number of descriptors. The
    // first case announces 0x7fffffff bytes, nearly 2 GB, and sends four. The third announces one
    // payload byte and one descriptor, then sends the byte with no descriptor attached.
    const Case cases[] = {
        {"oversized frame", le32(0x7fffffff) + le32(0) + "xxxx"},
        {"garbage payload", le32(4) + le32(0) + "\xff\xff\xff\xff"},
        {"descriptors announced but not sent", le32(1) + le32(1) + "\x01"},
        {"wrong argument types", XPCCodec::encode(wrongTypes)->bytes},
        {"unknown selector", XPCCodec::encode(unknown)->bytes},
        {"reply block missing", XPCCodec::encode(noReply)->bytes},
        {"truncated then closed", XPCCodec::encode(unknown)->bytes.substr(0, 10)},
    };
    for (const auto& c : cases) {
        int fd = xpcConnectThroughChannel(endpoint.fd());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        // Ten bytes of a longer frame would just leave the service waiting for the rest. Shutting
        // down the write side alone gives it an end of stream in mid-frame, while our read side
        // stays open to see it close.
        if (std::string(c.what) == "truncated then closed") ::shutdown(fd, SHUT_WR);
        // The service closes its end: reading sees the end of the stream.
        char buf[16];
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // Exactly 0 is required: a timeout would give -1 and so report a connection that was left
        // open.
        EXPECT_EQ(::read(fd, buf, sizeof buf), 0) << c.what;
        ::close(fd);
    }

    // The listener still serves well-formed peers.
    auto c = XPCConnection::listenerEndpoint(endpoint);
    c.setRemoteObjectInterface(echoInterface());
    c.resume();
    Waiter w;
    std::string answer;
    c.remoteObjectProxy<EchoProtocol>()->echo("still here", [&](std::string s) {
        std::lock_guard lock(w.m);
        answer = s;
        w.cv.notify_all();
    });
    ASSERT_TRUE(w.until([&] { return !answer.empty(); }));
}

namespace {
// What a raw peer reads from its end of a socket: whole messages, until it has `count` or nothing
// more comes.
std::vector<XPCMessage> readMessages(int fd, std::size_t count) {
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string in;
    std::vector<XPCMessage> out;
    // Ends at the wanted count, at the end of the stream, after five silent seconds or at a frame
    // that does not decode. Callers must therefore check the size. More than `count` may come
    // back, since the inner loop takes each whole frame already read.
    while (out.size() < count) {
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
        // One read can bring several frames or part of one. With frames of 1000 bytes, a full read
        // of 4096 yields four messages and leaves 96 bytes in `in` for the next read to complete.
        for (;;) {
            auto header = XPCCodec::readHeader(in);
            if (!header || in.size() < XPCCodec::kHeaderSize + header->payloadSize) break;
            // The view points into `in`, so the frame has to be decoded before it is erased. The
            // empty last argument says that no descriptors came with it.
            auto m =
                XPCCodec::decode(std::string_view(in).substr(XPCCodec::kHeaderSize, header->payloadSize), {});
            if (!m) return out;
            out.push_back(std::move(*m));
            in.erase(0, XPCCodec::kHeaderSize + header->payloadSize);
        }
    }
    return out;
}
} // namespace

TEST(XPCConnectionTest, OneWayCallsInABurstAllGoOutInOrder) {
    struct Case {
        const char* what;
        bool thenAsk;        // a call that waits for its reply follows the burst
        bool thenInvalidate; // the sender closes the connection right after the burst
    };
    const Case cases[] = {
        {"burst alone", false, false},
        {"burst, then a call with a reply", true, false},
        {"burst, then invalidate", false, true},
    };
    const std::int64_t n = 300;
    for (const auto& c : cases) {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        // Building the implementation by hand over one end of a socket pair leaves the other end
        // to the test, which can then see the exact messages sent.
        auto impl = std::make_shared<XPCConnectionImpl>(XPCConnectionImpl::Kind::Accepted, "");
        impl->adopt(pair[0]);
        XPCConnection connection(impl);
        connection.setRemoteObjectInterface(echoInterface());
        connection.resume();
        auto proxy = connection.remoteObjectProxy<EchoProtocol>();
        for (std::int64_t i = 1; i <= n; ++i)
            proxy->count(i, nullptr);
        if (c.thenAsk) proxy->echo("last", [](std::string) {});
        // Invalidating straight after the burst must not drop calls that are still waiting to be
        // written: all 300 are expected below in this case too.
        if (c.thenInvalidate) connection.invalidate();

        // 300 messages, or 301 when the call with a reply follows.
        const std::size_t expected = static_cast<std::size_t>(n) + (c.thenAsk ? 1 : 0);
        auto got = readMessages(pair[1], expected);
        ASSERT_EQ(got.size(), expected) << c.what;
        for (std::int64_t i = 0; i < n; ++i) {
            ASSERT_EQ(got[i].selector, "count:ticker:") << c.what;
            ASSERT_EQ(got[i].arguments[0].integer(), i + 1) << c.what;
        }
        if (c.thenAsk) {
            EXPECT_EQ(got.back().selector, "echo:withReply:") << c.what;
        }
        // In the third case this is the second invalidate() on the same connection, so the call
        // has to bear repeating.
        connection.invalidate();
        ::close(pair[1]);
    }
}

TEST(XPCConnectionTest, WhatThePeerSentBeforeClosingIsDeliveredBeforeTheLoss) {
    // An accepted peer is gone for good when it closes; a Mach-service peer can be reached again.
    const XPCConnectionImpl::Kind kinds[] = {XPCConnectionImpl::Kind::Accepted,
                                             XPCConnectionImpl::Kind::MachService};
    for (auto kind : kinds) {
        // Decides which loss is expected: an interruption for the Mach-service kind, an
        // invalidation for the accepted kind. Both handlers are installed either way, so the wrong
        // one would show in the log.
        const bool interrupts = kind == XPCConnectionImpl::Kind::MachService;
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        auto impl = std::make_shared<XPCConnectionImpl>(kind, "tidvel.test.gone");
        impl->adopt(pair[0]);
        XPCConnection connection(impl);

        // Handlers may still run after this round: what they touch is shared, not on the stack.
        struct Log {
            Waiter w;
            std::vector<std::string> events;
        };
        auto log = std::make_shared<Log>();
        auto note = [log](std::string e) {
            std::lock_guard lock(log->w.m);
            log->events.push_back(std::move(e));
            log->w.cv.notify_all();
        };
        // Two of these share one log and differ by prefix. "root" is the exported object and
        // "proxy" is the one passed to count(), so the log shows which object a message reached as
        // well as the order.
        struct Recorder : TickProtocol {
            std::function<void(std::string)> note;
            std::string prefix;
            void tick(std::int64_t n) override { note(prefix + std::to_string(n)); }
        };
        auto exported = std::make_shared<Recorder>();
        exported->note = note;
        exported->prefix = "root ";
        auto proxied = std::make_shared<Recorder>();
        proxied->note = note;
        proxied->prefix = "proxy ";
        connection.setExportedInterface(tickInterface());
        connection.setExportedObject<TickProtocol>(exported);
        connection.setRemoteObjectInterface(echoInterface());
        connection.setInvalidationHandler([note] { note("invalidated"); });
        connection.setInterruptionHandler([note] { note("interrupted"); });
        connection.resume();
        auto proxy = connection.remoteObjectProxyWithErrorHandler<EchoProtocol>(
            [note](const XPCError& e) { note("error " + std::to_string(e.code)); });
        proxy->echo("x", [note, impl](std::string s) {
            // Holds the queue until the reader has seen the end of the stream, so that the rest of
            // what was read is still waiting when the loss is known.
            for (int i = 0; i < 500; ++i) {
                {
                    // loopToken is read under the implementation's own mutex, and 0 is taken as
                    // the sign that reading has ended. The loop gives up after 500 rounds of 10
                    // ms, about five seconds, so a failure cannot hang the queue for good.
                    std::lock_guard lock(impl->mutex);
                    if (impl->loopToken == 0) break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            note("reply " + s);
        });
        proxy->count(3, proxied);

        // Calls arrive in the order they were made: asked[0] is the echo and asked[1] is the
        // count. Their reply id and object id are needed to build the answers.
        auto asked = readMessages(pair[1], 2);
        ASSERT_EQ(asked.size(), 2u);
        ASSERT_EQ(asked[1].arguments[1].type(), XPCValue::Type::Proxy);
        std::string bytes;
        auto add = [&](XPCMessage m) { bytes += XPCCodec::encode(m)->bytes; };
        XPCMessage reply;
        reply.kind = XPCMessage::Kind::Reply;
        // The reply has to repeat the id of the call it answers, or it could not be matched to the
        // waiting block.
        reply.replyId = asked[0].replyId;
        reply.arguments = {XPCValue("done")};
        add(reply);
        for (std::int64_t i = 1; i <= 3; ++i) {
            XPCMessage tick;
            tick.selector = "tick:";
            // Addresses the object passed to count(), by the id that the connection gave it when
            // it sent the call.
            tick.target = asked[1].arguments[1].proxy().objectId;
            tick.arguments = {XPCValue(i)};
            add(tick);
            // Target 0 is the exported root object. The 10 added to its numbers tells the two
            // series apart: proxy 1, root 11, proxy 2, root 12 and so on.
            tick.target = 0;
            tick.arguments = {XPCValue(i + 10)};
            add(tick);
        }
        ASSERT_EQ(::write(pair[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(pair[1]);

        const std::string lost = interrupts ? "interrupted" : "invalidated";
        ASSERT_TRUE(log->w.until(
            [&] { return std::find(log->events.begin(), log->events.end(), lost) != log->events.end(); }));
        // Leaves a moment for a late or doubled event to be logged, so that the exact comparison
        // below can catch it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::unique_lock lock(log->w.m);
        EXPECT_EQ(log->events, (std::vector<std::string>{"reply done", "proxy 1", "root 11", "proxy 2",
                                                         "root 12", "proxy 3", "root 13", lost}))
            << "every message read, in order, then the loss; kind " << static_cast<int>(kind);
        // The handlers lock this same mutex through note(), so it must be free before invalidate()
        // can set one of them off.
        lock.unlock();
        connection.invalidate();
    }
}

TEST(XPCConnectionTest, SendsToAPeerThatDoesNotReadNeverBlockTheSender) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    auto impl = std::make_shared<XPCConnectionImpl>(XPCConnectionImpl::Kind::Accepted, "");
    impl->adopt(pair[0]);
    XPCConnection connection(impl);
    connection.setRemoteObjectInterface(echoInterface());
    connection.resume();
    auto proxy = connection.remoteObjectProxy<EchoProtocol>();

    // Far more than the socket holds, but less than the writer's budget.
    const std::string text(1000, 'x');
    const int n = 2000;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        // The number at the end makes each text different, so the check below can tell a lost or
        // swapped call from its neighbours. The texts come to about 2 MB in all.
        for (int i = 0; i < n; ++i)
            proxy->echo(text + std::to_string(i), [](std::string) {});
        done = true;
    });
    // Gives the sender at most 300 rounds of 10 ms, three seconds, and stops early once it is
    // done.
    for (int i = 0; i < 300 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A soft check on purpose: the test must go on to drain the socket and join the thread.
    // Returning here would destroy a joinable std::thread, which ends the whole program.
    EXPECT_TRUE(done) << "the sender waits on a peer that does not read";

    // Nothing was lost: once the peer reads, every call arrives, in order.
    auto got = readMessages(pair[1], n);
    // Joined after the reading, because a sender that did block could get no further until the
    // peer had read.
    sender.join();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(got[i].arguments[0].string(), text + std::to_string(i));
    connection.invalidate();
    ::close(pair[1]);
}

namespace {
// A service busy with its first call for as long as its gate stays shut.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m. It goes from false to true once and stays there, so a call that arrives after
    // release() does not wait.
    bool open = false;
    void release() {
        {
            std::lock_guard lock(m);
            open = true;
        }
        cv.notify_all();
    }
};

class Busy : public EchoProtocol {
public:
    explicit Busy(std::shared_ptr<Gate> g) : gate(std::move(g)) {}
    // Occupies the connection until the gate opens, then returns without using the reply. The
    // predicate covers both spurious wake-ups and a gate that was opened before the wait began.
    void echo(const std::string&, std::function<void(std::string)>) override {
        std::unique_lock lock(gate->m);
        gate->cv.wait(lock, [&] { return gate->open; });
    }
    void count(std::int64_t, std::shared_ptr<TickProtocol>) override {}
    std::shared_ptr<Gate> gate;
};

class BusyDelegate : public XPCListenerDelegate {
public:
    // One gate for all the connections of this delegate, so a single release() frees them all.
    // Shared ownership keeps it alive for a service that is still waking when the delegate goes.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    bool shouldAcceptNewConnection(XPCListener&, XPCConnection c) override {
        c.setExportedInterface(echoInterface());
        c.setExportedObject<EchoProtocol>(std::make_shared<Busy>(gate));
        c.resume();
        return true;
    }
};

// Offers `limit` bytes of calls carrying `size` bytes each; what the peer took before it took
// nothing for a second.
std::size_t flood(int fd, std::size_t size, std::size_t limit) {
    XPCMessage call;
    call.selector = "echo:withReply:";
    // echo:withReply: declares a reply, so the id must not be 0 or the frame would be refused. The
    // same frame, id included, is sent over and over.
    call.replyId = 1;
    call.arguments = {XPCValue(std::string(size, 'x'))};
    const std::string frame = XPCCodec::encode(call)->bytes;
    std::size_t taken = 0, at = 0;
    auto quietSince = std::chrono::steady_clock::now();
    while (taken < limit && std::chrono::steady_clock::now() - quietSince < std::chrono::seconds(1)) {
        // MSG_DONTWAIT makes a full socket an error instead of a wait, and MSG_NOSIGNAL keeps a
        // closed peer from raising SIGPIPE. Both cases end in the branch below and, after a quiet
        // second, end the loop.
        ssize_t n = ::send(fd, frame.data() + at, frame.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        quietSince = std::chrono::steady_clock::now();
        taken += static_cast<std::size_t>(n);
        // A send stops at the end of the frame at most, so the position wraps exactly to 0 and the
        // stream stays a run of whole frames. In a frame of 1000 bytes at position 900, taking 100
        // gives 1000 % 1000 = 0.
        at = (at + static_cast<std::size_t>(n)) % frame.size();
    }
    return taken;
}
} // namespace

TEST(XPCConnectionTest, PeersFloodingBusyConnectionsAreHeldToWhatTheyMayBuffer) {
    struct Case {
        const char* what;
        int peers;
        std::size_t frameSize;
        std::size_t most; // what all peers together may have had taken
    };
    // The limits lie far below what is offered. One peer offers 200 MB and fewer than 32 may be
    // taken; seven offer 1400 MB between them and fewer than 180 may be taken.
    const Case cases[] = {
        {"one peer", 1, 100 * 1024, 32u << 20},
        // Fewer than one process may hold at once, each up to what one peer may buffer.
        {"many peers, past the process's budget", 7, 1024 * 1024, 180u << 20},
    };
    for (const auto& c : cases) {
        auto listener = XPCListener::anonymous();
        auto delegate = std::make_shared<BusyDelegate>();
        listener.setDelegate(delegate);
        listener.resume();
        std::vector<int> fds;
        for (int i = 0; i < c.peers; ++i)
            fds.push_back(xpcConnectThroughChannel(listener.endpoint().fd()));
        std::atomic<std::size_t> taken{0};
        std::vector<std::thread> senders;
        // One thread for each peer, so that they all press on the budget at the same time. fd is
        // captured by value because the loop variable changes.
        for (int fd : fds)
            senders.emplace_back([&, fd] { taken += flood(fd, c.frameSize, 200u << 20); });
        for (auto& t : senders)
            t.join();
        // `taken` counts what send() accepted, so bytes still lying in the socket buffers are part
        // of the figure.
        EXPECT_LT(taken.load(), c.most) << c.what << ": busy connections went on reading what they were sent";
        for (int fd : fds)
            ::close(fd);
        // Lets the blocked echo calls return, as they would otherwise wait on the gate for good.
        delegate->gate->release();
    }
}

namespace {
// A peer of a process of its own (one process may hold only a few connections), joined through
// the listener's channel: it sends what `send` sends, reports on `report` how many bytes were
// taken, and holds its connection until it is killed.
pid_t peerProcess(int channel, int report, const std::function<std::size_t(int)>& send) {
    pid_t child = ::fork();
    if (child != 0) return child;
    const int fd = xpcConnectThroughChannel(channel);
    // A peer that could not connect reports 0 bytes, so the parent still gets one report for each
    // child.
    const std::uint64_t taken = fd < 0 ? 0 : send(fd);
    // Eight bytes is well under the size up to which pipe writes are atomic, so reports from
    // several children cannot mix. _exit() leaves without running the exit handlers inherited from
    // the test program.
    if (::write(report, &taken, sizeof taken) != sizeof taken) ::_exit(1);
    for (;;)
        ::pause();
}

// What `count` peers reported, once all have.
std::size_t takenBy(int count, int report) {
    std::size_t all = 0;
    for (int i = 0; i < count; ++i) {
        std::uint64_t taken = 0;
        // Blocks until some child reports. The order does not matter, as the values are just added
        // up.
        if (::read(report, &taken, sizeof taken) != sizeof taken) break;
        all += taken;
    }
    return all;
}
} // namespace

TEST(XPCConnectionTest, HalfReceivedFramesCountInTheProcessBudget) {
    auto listener = XPCListener::anonymous();
    auto delegate = std::make_shared<BusyDelegate>();
    listener.setDelegate(delegate);
    listener.resume();
    const XPCListenerEndpoint endpoint = listener.endpoint();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    std::vector<pid_t> peers;

    // Peers that each send all but the end of a frame as large as the cap allows...
    XPCMessage call;
    call.selector = "echo:withReply:";
    call.replyId = 1;
    // Stays 1024 bytes under the cap to leave room for the selector and the rest of the encoding,
    // which count towards the payload too.
    call.arguments = {XPCValue(std::string(XPCCodec::kMaxPayloadSize - 1024, 'x'))};
    const std::string frame = XPCCodec::encode(call)->bytes;
    // The last 100 bytes are never sent, so the frame cannot be completed and its bytes stay with
    // the receiver as a partial one.
    const std::string half = frame.substr(0, frame.size() - 100);
    constexpr int kHalves = 4;
    for (int i = 0; i < kHalves; ++i)
        peers.push_back(peerProcess(endpoint.fd(), report[1], [&half](int fd) {
            std::size_t at = 0;
            auto quietSince = std::chrono::steady_clock::now();
            while (at < half.size() &&
                   std::chrono::steady_clock::now() - quietSince < std::chrono::seconds(1)) {
                ssize_t n = ::send(fd, half.data() + at, half.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n <= 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                quietSince = std::chrono::steady_clock::now();
                at += static_cast<std::size_t>(n);
            }
            return at;
        }));
    // Waits for all four reports, so the partial frames are in place before the flooding starts.
    const std::size_t halves = takenBy(kHalves, report[0]);
    EXPECT_EQ(halves, kHalves * half.size()) << "the half frames were not taken whole";
    // ... then others that flood busy connections with whole frames.
    constexpr int kFloods = 4;
    for (int i = 0; i < kFloods; ++i)
        peers.push_back(
            peerProcess(endpoint.fd(), report[1], [](int fd) { return flood(fd, 1024 * 1024, 200u << 20); }));
    const std::size_t floods = takenBy(kFloods, report[0]);
    // Both kinds are added up against one limit. If partial frames were left out of the budget,
    // the floods could take their full share on top of them.
    EXPECT_LT(halves + floods, std::size_t{150} << 20)
        << (halves >> 20) << " MB of half frames and " << (floods >> 20) << " MB of whole ones were taken";
    // The children pause for ever once they have reported, so each has to be killed before it is
    // waited for. Their sockets close with them.
    for (pid_t p : peers) {
        ::kill(p, SIGKILL);
        ::waitpid(p, nullptr, 0);
    }
    ::close(report[0]);
    ::close(report[1]);
    delegate->gate->release();

    // What they held is given back: a new peer is served (once the closed ones have gone).
    auto again = XPCListener::anonymous();
    again.setDelegate(std::make_shared<Delegate>());
    again.resume();
    bool answered = false;
    // The closed connections are cleared away in the background, so an early attempt may still be
    // turned down. Up to 20 are made, each waiting a second at most.
    for (int attempt = 0; attempt < 20 && !answered; ++attempt) {
        auto c = XPCConnection::listenerEndpoint(again.endpoint());
        c.setRemoteObjectInterface(echoInterface());
        c.resume();
        struct Outcome {
            Waiter w;
            std::atomic<int> value{0}; // 1 answered, 2 failed
        };
        // Shared with both handlers, because one of them may still run after this attempt has
        // timed out and the loop has moved on.
        auto o = std::make_shared<Outcome>();
        c.remoteObjectProxyWithErrorHandler<EchoProtocol>([o](const XPCError&) {
             o->value = 2;
             o->w.notify();
         })->echo("hi", [o](std::string) {
            o->value = 1;
            o->w.notify();
        });
        o->w.until([&] { return o->value != 0; }, 1000);
        answered = o->value == 1;
        c.invalidate();
    }
    EXPECT_TRUE(answered) << "the budget was not given back";
}

namespace {
// Reports that a newer peer may send more kinds of than this side knows.
class ReportProtocol {
public:
    virtual ~ReportProtocol() = default;
    virtual void report(std::int64_t n) = 0;
};
} // namespace

template <> struct XPCProtocolTraits<ReportProtocol> {
    static const XPCProtocol& protocol() {
        // The last argument sets this protocol apart from the other two: an unknown one-way call
        // is dropped and the connection stays open.
        static const XPCProtocol p("ReportProtocol", {{"report:", {XPCType::Integer}, std::nullopt}},
                                   XPCProtocol::UnknownCalls::Ignored);
        return p;
    }
    static void dispatch(ReportProtocol& o, XPCInvocation& call) { o.report(call.argument(0).integer()); }
    // Reports reach the tests' service as raw frames and no test calls it through a proxy, so
    // there is nothing to build.
    static std::shared_ptr<ReportProtocol> proxy(XPCRemoteObject) { return nullptr; }
};

namespace {
class Reports : public ReportProtocol {
public:
    Waiter w;
    std::atomic<std::int64_t> last{0};
    void report(std::int64_t n) override {
        // Stored before notify(), so a waiter that wakes up finds the new value.
        last = n;
        w.notify();
    }
};

class ReportDelegate : public XPCListenerDelegate {
public:
    // One object behind all the connections, so the test can watch a single value whichever peer
    // sent the report.
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    bool shouldAcceptNewConnection(XPCListener&, XPCConnection c) override {
        c.setExportedInterface(XPCInterface::withProtocol(XPCProtocolTraits<ReportProtocol>::protocol()));
        c.setExportedObject<ReportProtocol>(reports);
        c.resume();
        return true;
    }
};

// Whether the other end closed a raw peer's socket within `seconds`.
bool closedWithin(int fd, int seconds) {
    timeval tv{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char c;
    // True just for an end of stream. A timeout gives -1 and a byte of data gives 1, and both
    // count as not closed.
    return ::read(fd, &c, 1) == 0;
}
} // namespace

TEST(XPCConnectionTest, AReportOfAKindThisSideDoesNotKnowIsIgnoredAndTheConnectionGoesOn) {
    auto listener = XPCListener::anonymous();
    auto delegate = std::make_shared<ReportDelegate>();
    listener.setDelegate(delegate);
    listener.resume();
    const auto endpoint = listener.endpoint();

    XPCMessage newer;
    // replyId is left unset here, which makes this a one-way call. The copy below sets it to 1 and
    // so differs in that alone.
    newer.selector = "processingWithUrl:";
    newer.arguments = {XPCValue("file:///a")};
    XPCMessage asking = newer;
    asking.replyId = 1;
    XPCMessage wrongTypes;
    wrongTypes.selector = "report:";
    wrongTypes.arguments = {XPCValue("not a number")};
    struct Case {
        const char* what;
        XPCMessage first;
        bool goesOn;
    };
    const Case cases[] = {
        {"a report of an unknown kind", newer, true},
        {"an unknown call that waits for a reply", asking, false},
        {"a known report of the wrong types", wrongTypes, false},
    };
    // Raised for each case, so the reports carry 1, 2 and 3 and a value left by an earlier case
    // cannot pass for a new one.
    std::int64_t n = 0;
    for (const auto& c : cases) {
        XPCMessage known;
        known.selector = "report:";
        known.arguments = {XPCValue(++n)};
        // Sends the known report right behind the first frame in one write. Whether it is
        // delivered shows if the connection outlived the first frame.
        const std::string bytes = XPCCodec::encode(c.first)->bytes + XPCCodec::encode(known)->bytes;
        int fd = xpcConnectThroughChannel(endpoint.fd());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        if (c.goesOn) {
            EXPECT_TRUE(delegate->reports->w.until([&] { return delegate->reports->last == n; })) << c.what;
            EXPECT_FALSE(closedWithin(fd, 1)) << c.what << ": the connection ended";
        } else {
            EXPECT_TRUE(closedWithin(fd, 5)) << c.what << ": the connection went on";
            // The report behind the bad frame must not get through: in the second case n is 2
            // while `last` should still be 1.
            EXPECT_NE(delegate->reports->last, n) << c.what;
        }
        ::close(fd);
    }
}

namespace {
// Answers after a long while.
class SlowEcho : public EchoService {
public:
    void echo(const std::string& text, std::function<void(std::string)> reply) override {
        // Sleeps inside the call instead of answering later from elsewhere, so the call is being
        // served the whole time and its client sends nothing meanwhile.
        std::this_thread::sleep_for(std::chrono::seconds(13));
        reply("echo " + text);
    }
};

class SlowDelegate : public XPCListenerDelegate {
public:
    bool shouldAcceptNewConnection(XPCListener&, XPCConnection c) override {
        c.setExportedInterface(echoInterface());
        c.setExportedObject<EchoProtocol>(std::make_shared<SlowEcho>());
        c.resume();
        return true;
    }
};
} // namespace

TEST(XPCConnectionTest, APeerThatSendsNothingIsClosedAndOneWhoseCallIsServedIsNot) {
    auto listener = XPCListener::anonymous();
    listener.setDelegate(std::make_shared<SlowDelegate>());
    listener.resume();

    // The slow call is started first, so it is under way while the silent peer is being timed out.
    auto served = XPCConnection::listenerEndpoint(listener.endpoint());
    served.setRemoteObjectInterface(echoInterface());
    served.resume();
    Waiter w;
    std::atomic<int> outcome{0}; // 1 answered, 2 failed
    served
        .remoteObjectProxyWithErrorHandler<EchoProtocol>([&](const XPCError&) {
            outcome = 2;
            w.notify();
        })
        ->echo("slow", [&](std::string) {
            outcome = 1;
            w.notify();
        });

    // Taken before the silent peer connects, so the measured time cannot come out shorter than the
    // connection really lasted.
    const auto start = std::chrono::steady_clock::now();
    int silent = xpcConnectThroughChannel(listener.endpoint().fd());
    ASSERT_GE(silent, 0);
    EXPECT_TRUE(closedWithin(silent, 20)) << "a peer that sent nothing was kept";
    const auto after = std::chrono::steady_clock::now() - start;
    // Together with the 20 seconds above, this sets the window: a silent peer has to be closed no
    // sooner than 5 seconds and no later than about 20.
    EXPECT_GE(after, std::chrono::seconds(5)) << "closed before it had a while to speak";
    ::close(silent);

    // Waits for either outcome, so a failure is reported at once. The answer is due about 13
    // seconds after the call, and part of that has passed already.
    EXPECT_TRUE(w.until([&] { return outcome != 0; }, 20000));
    EXPECT_EQ(outcome, 1) << "the peer whose call was being served was closed";
    served.invalidate();
}
