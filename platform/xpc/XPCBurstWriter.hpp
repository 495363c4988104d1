#pragma once
// The write side of a connection. Sends never block on the peer: what the socket cannot take now
// waits here and goes out when the socket can take more. A writer waits only when more than the
// budget is waiting, and a peer that takes nothing for the stall limit while output waits is
// given up on, so a client that stops reading cannot hold the process.
//
// One-way calls that follow another write within a short window are held and go out together at
// its end, so a stream of progress reports costs one write (and one wake-up of the reader) per
// window rather than one per report. A call after a quiet spell, and any call that waits for an
// answer, goes out at once with what is held before it.

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/xpc/XPCMessage.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class XPCBurstWriter {
public:
    using Clock = std::chrono::steady_clock;

    // Output that may wait for the peer before a writer waits with it.
    static constexpr std::size_t kBudget = 4u << 20;
    // How long a peer may take nothing while output waits.
    static constexpr Clock::duration kStallLimit = std::chrono::seconds(10);

    // Where the connection writes now: its socket and which of its sockets that is.
    struct Target {
        bool resumed = false;
        int socket = -1; // -1: the peer cannot be reached
        std::uint64_t epoch = 0;
    };
    enum class Outcome { Sent, NotResumed, Unreachable, Failed, Stalled };
    struct Result {
        Outcome outcome = Outcome::Sent;
        std::uint64_t epoch = 0; // the socket that failed, for Failed and Stalled
    };
    struct Owner {
        // Asked under the writer's lock; with connect, it joins the peer first if need be.
        std::function<Target(bool connect)> target;
        // Has flush(false, stallCheck) called after the delay, off the caller's thread.
        std::function<void(Clock::duration, bool stallCheck)> flushLater;
        // Has flush() called whenever the socket can take more (true) or no longer (false).
        std::function<void(bool)> watchWritable;
    };

    explicit XPCBurstWriter(Owner owner);

    Result write(const XPCCodec::Frame& frame, bool mayHold);
    // The one flush routine: sends what waits as far as the socket takes it. Waiting, it returns
    // when all is out, the socket failed or the peer stalled. stallCheck: the call that looks
    // after a peer that takes nothing.
    Result flush(bool wait = false, bool stallCheck = false);

private:
    // Under mutex_.
    Result flushLocked(const Target& target, Clock::time_point now);
    void dropLocked();
    std::size_t pendingLocked() const { return out_.size() - sent_; }
    // Waits, under the lock, until no more than `limit` bytes wait or the peer stalls.
    Result waitLocked(std::unique_lock<std::mutex>& lock, std::size_t limit);

    Owner owner_;

    std::mutex mutex_;
    std::condition_variable drained_; // with mutex_
    // Bytes not yet taken by the socket of epoch_ (from sent_ on), whole frames, held ones too.
    std::string out_;      // under mutex_
    std::size_t sent_ = 0; // under mutex_
    // Descriptors to go with the byte at an offset of out_.
    std::deque<std::pair<std::size_t, std::vector<FileDescriptor>>> fdsAt_; // under mutex_
    std::uint64_t epoch_ = 0;                                               // under mutex_
    // The socket of this epoch failed or its peer stalled: nothing more goes to it.
    std::uint64_t deadEpoch_ = 0;      // under mutex_
    Clock::time_point lastSend_{};     // under mutex_
    Clock::time_point lastProgress_{}; // under mutex_: when the peer last took bytes
    bool flushScheduled_ = false;      // under mutex_
    bool stallCheckScheduled_ = false; // under mutex_
    bool watchingWritable_ = false;    // under mutex_
};
