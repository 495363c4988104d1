#include "platform/xpc/XPCBurstWriter.hpp"

#include "platform/xpc/UnixSocket.hpp"

namespace {
constexpr auto kBurstWindow = std::chrono::microseconds(500);
constexpr std::size_t kMaxHeld = 64 * 1024;
} // namespace

XPCBurstWriter::XPCBurstWriter(std::function<Target(bool)> target,
                               std::function<void(Clock::duration)> flushLater)
    : target_(std::move(target)), flushLater_(std::move(flushLater)) {}

XPCBurstWriter::Result XPCBurstWriter::write(const XPCCodec::Frame& frame, bool mayHold) {
    std::lock_guard lock(mutex_);
    const Target target = target_(true);
    if (!target.resumed) return {Outcome::NotResumed, 0};
    if (heldEpoch_ != target.epoch) held_.clear();
    if (target.socket < 0) return {Outcome::Unreachable, 0};
    const auto now = Clock::now();
    if (mayHold && frame.fds.empty() && now - lastSend_ < kBurstWindow &&
        held_.size() + frame.bytes.size() <= kMaxHeld) {
        held_ += frame.bytes;
        heldEpoch_ = target.epoch;
        if (!flushScheduled_) {
            flushScheduled_ = true;
            flushLater_(lastSend_ + kBurstWindow - now);
        }
        return {Outcome::Sent, target.epoch};
    }
    // What is held goes first; descriptors go with the first byte of their own frame.
    bool failed = false;
    if (!frame.fds.empty() && !held_.empty()) {
        heldEpoch_ = target.epoch;
        failed = flushLocked(target, true).outcome == Outcome::Failed;
    }
    if (!failed) failed = sendWithDescriptors(target.socket, held_, frame.bytes, frame.fds, false).failed;
    held_.clear();
    lastSend_ = now;
    if (failed) return {Outcome::Failed, target.epoch};
    return {Outcome::Sent, target.epoch};
}

XPCBurstWriter::Result XPCBurstWriter::flush(bool blocking) {
    std::lock_guard lock(mutex_);
    if (!blocking) flushScheduled_ = false;
    if (held_.empty()) return {Outcome::Sent, heldEpoch_};
    Target target = target_(false);
    if (target.epoch != heldEpoch_) target.socket = -1;
    return flushLocked(target, blocking);
}

XPCBurstWriter::Result XPCBurstWriter::flushLocked(const Target& target, bool blocking) {
    const std::uint64_t epoch = heldEpoch_;
    if (target.socket < 0) {
        held_.clear();
        return {Outcome::Unreachable, epoch};
    }
    // Never blocks the queue that flushes every connection: what the peer cannot take yet waits
    // for the next window.
    SocketSend s = sendWithDescriptors(target.socket, held_, {}, {}, !blocking);
    held_.erase(0, s.sent);
    lastSend_ = Clock::now();
    if (s.failed || blocking) {
        held_.clear();
    } else if (!held_.empty() && !flushScheduled_) {
        flushScheduled_ = true;
        flushLater_(kBurstWindow);
    }
    return {s.failed ? Outcome::Failed : Outcome::Sent, epoch};
}
