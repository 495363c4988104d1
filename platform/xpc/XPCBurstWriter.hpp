#pragma once
// The write side of a connection. One-way calls that follow another write within a short window
// are held and go out together at its end, so a stream of progress reports costs one write (and
// one wake-up of the reader) per window rather than one per report. A call after a quiet spell,
// and any call that waits for an answer, goes out at once with what is held before it.

#include "platform/xpc/XPCMessage.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class XPCBurstWriter {
public:
    using Clock = std::chrono::steady_clock;

    // Where the connection writes now: its socket and which of its sockets that is.
    struct Target {
        bool resumed = false;
        int socket = -1; // -1: the peer cannot be reached
        std::uint64_t epoch = 0;
    };
    enum class Outcome { Sent, NotResumed, Unreachable, Failed };
    struct Result {
        Outcome outcome = Outcome::Sent;
        std::uint64_t epoch = 0; // the socket that failed, for Failed
    };

    // target(connect) is asked under the writer's lock; with connect, it joins the peer first if
    // need be. flushLater(delay) has flush(false) called after the delay.
    XPCBurstWriter(std::function<Target(bool connect)> target,
                   std::function<void(Clock::duration)> flushLater);

    Result write(const XPCCodec::Frame& frame, bool mayHold);
    // Sends what is held. Blocking: all of it; otherwise what the socket takes now, the rest at
    // the end of the next window.
    Result flush(bool blocking);

private:
    // Under mutex_.
    Result flushLocked(const Target& target, bool blocking);

    std::function<Target(bool)> target_;
    std::function<void(Clock::duration)> flushLater_;

    std::mutex mutex_;
    // The frames held in the current burst (whole frames, for the socket of heldEpoch_). Under mutex_.
    std::string held_;
    std::uint64_t heldEpoch_ = 0;  // under mutex_
    Clock::time_point lastSend_{}; // under mutex_
    bool flushScheduled_ = false;  // under mutex_
};
