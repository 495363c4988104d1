#pragma once
// Inside of a connection, shared by the connection, its proxies, its invocations and listeners.

#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/xpc/XPCBurstWriter.hpp"
#include "platform/xpc/XPCConnection.hpp"
#include "platform/xpc/XPCFrameReader.hpp"

#include <chrono>
#include <map>
#include <mutex>

struct XPCConnectionImpl : std::enable_shared_from_this<XPCConnectionImpl> {
    enum class Kind { Service, MachService, Endpoint, Accepted };
    enum class State { Initial, Connected, Interrupted, Invalid };

    struct Exported {
        std::shared_ptr<const XPCInterface> interface;
        std::function<void(XPCInvocation&)> dispatch;
        std::shared_ptr<void> keepAlive;
    };
    struct PendingReply {
        std::string selector;
        std::shared_ptr<const XPCInterface> interface;
        XPCRemoteObject::ReplyHandler reply;
        XPCRemoteObject::ErrorHandler error;
    };

    XPCConnectionImpl(Kind kind, std::string name);
    ~XPCConnectionImpl();

    // Takes a socket that is already connected (an accepted peer).
    void adopt(int fd);
    void resume();
    void invalidate();
    // Sends the one-way calls that are still held, before the owner invalidates the connection.
    void flushHeld();
    // Invalidates the connection once it has had nothing to do for `limit`: nothing received,
    // no call of its peer being served and no reply of its peer awaited.
    void closeWhenIdle(std::chrono::steady_clock::duration limit);

    // Sends a call; registers the reply first so that a quick answer finds it.
    void sendInvoke(std::uint64_t target, const std::string& selector, std::vector<XPCValue> arguments,
                    std::shared_ptr<const XPCInterface> interface, XPCRemoteObject::ReplyHandler reply,
                    XPCRemoteObject::ErrorHandler error);
    void sendReply(std::uint64_t replyId, std::vector<XPCValue> arguments);
    std::uint64_t exportObject(Exported exported);
    // The connection whose message is being delivered on the calling thread, if any.
    static std::shared_ptr<XPCConnectionImpl> current();

    const Kind kind;
    const std::string name;
    XPCListenerEndpoint endpoint; // set before the connection is resumed
    DispatchQueue queue;

    std::mutex mutex;
    State state = State::Initial; // under mutex
    bool resumed = false;         // under mutex
    FileDescriptor fd;            // under mutex
    // Counts the sockets the connection has had, so that calls held for one never reach the next.
    std::uint64_t socketEpoch = 0;                                                          // under mutex
    std::uint64_t loopToken = 0;                                                            // under mutex
    std::optional<AuditToken> peer;                                                         // under mutex
    std::shared_ptr<const XPCInterface> exportedInterface;                                  // under mutex
    std::shared_ptr<const XPCInterface> remoteInterface;                                    // under mutex
    Exported root;                                                                          // under mutex
    std::map<std::uint64_t, Exported> objects;                                              // under mutex
    std::uint64_t nextObjectId = 1;                                                         // under mutex
    std::map<std::uint64_t, PendingReply> replies;                                          // under mutex
    std::uint64_t nextReplyId = 1;                                                          // under mutex
    std::function<void()> invalidationHandler;                                              // under mutex
    std::function<void()> interruptionHandler;                                              // under mutex
    std::vector<std::pair<XPCCodec::Frame, std::vector<XPCListenerEndpoint>>> beforeResume; // under mutex
    // A loss is waiting on the queue; a later report of the same socket joins it. Under mutex.
    bool lossQueued = false;
    bool lossIsProtocolError = false; // under mutex
    // An accepted connection's place among those its listener's process serves at once; given up
    // when the connection is invalidated. Under mutex.
    std::shared_ptr<void> admission;
    // The writer waits for the socket to take more. Under mutex.
    bool writeWatched_ = false;
    // What one peer may have read but not yet delivered: past it, reading stops until the queue
    // has delivered some, so a client that floods a busy connection holds no more than this.
    static constexpr std::size_t kMaxQueuedFrames = 64;
    static constexpr std::size_t kMaxQueuedCost = 32u << 20;
    std::size_t queuedFrames_ = 0; // under mutex
    std::size_t queuedCost_ = 0;   // under mutex
    bool readPaused_ = false;      // under mutex
    // When the peer was last heard from or its work last seen under way. Under mutex.
    std::chrono::steady_clock::time_point lastHeard_{};

private:
    bool connectLocked();
    void startReadingLocked();
    void onReadable();
    // The socket of `epoch` failed or the peer closed it. Takes effect on the queue, after every
    // message already read from that socket has been delivered.
    void lost(bool protocolError, std::uint64_t epoch);
    // Interrupts or invalidates at once; runs on the queue.
    void loseNow(bool protocolError, std::uint64_t epoch);
    void deliver(XPCMessage message);
    // mayHold: a one-way call whose sender waits for no answer and no error, which may go out
    // with the rest of its burst.
    bool write(const XPCCodec::Frame& frame, bool mayHold = false);
    XPCBurstWriter::Target writeTarget(bool connect);
    // Has the writer flushed on the flush queue after the delay.
    void flushLater(std::chrono::steady_clock::duration delay, bool stallCheck);
    void watchWritable(bool on);
    void pauseReadingLocked();
    void resumeReading();
    // A message read from the socket has been delivered; its cost is given back to the budget
    // of the peer's user.
    void delivered(uid_t user, std::size_t cost);
    void checkIdleAfter(std::chrono::steady_clock::duration delay, std::chrono::steady_clock::duration limit);
    // Stops reading until the process's budget has room again; runs on the event loop.
    void waitForBudget();
    // Connections that stopped for the process's budget go on, when it has room.
    static void resumeBudgetWaiters();
    // Runs on the event loop when the socket can take more.
    void onWritable();
    // A write that failed, or a peer that took nothing for too long, loses the socket.
    void handle(const XPCBurstWriter::Result& result);
    void failReplies(std::map<std::uint64_t, PendingReply> pending, std::int64_t code);

    XPCFrameReader reader_; // event-loop thread only
    XPCBurstWriter writer_; // guards itself
};

// Finds the bundled service, spawning it when it is not running, and joins it by a new socket
// pair. -1 when there is no such service.
int xpcConnectToService(const std::string& name);
// The socket that the launchd stand-in holds for a Mach service.
std::string xpcMachServiceSocketPath(const std::string& name);
XPCError xpcConnectionError(std::int64_t code);
