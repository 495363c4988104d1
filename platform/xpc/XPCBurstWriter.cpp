/*
 * Queues outgoing frames in out_ and sends them in order without blocking on the socket. write
 * appends a frame and either leaves it for a scheduled flush or calls flushLocked, which does the
 * sending; flush gets there from the timer or when the socket turns writable. An epoch change or a
 * failure discards the queue, so bytes meant for one socket do not reach the next. The Owner
 * callbacks run with mutex_ held and so must not call write or flush themselves.
 */
#include "platform/xpc/XPCBurstWriter.hpp"

#include "platform/xpc/UnixSocket.hpp"

#include <fcntl.h>

namespace {
constexpr auto kBurstWindow = std::chrono::microseconds(500);
constexpr std::size_t kMaxHeld = 64 * 1024;
} // namespace

XPCBurstWriter::XPCBurstWriter(Owner owner) : owner_(std::move(owner)) {}

void XPCBurstWriter::dropLocked() {
    out_.clear();
    sent_ = 0;
    fdsAt_.clear();
    if (watchingWritable_) {
        watchingWritable_ = false;
        owner_.watchWritable(false);
    }
    drained_.notify_all();
}

XPCBurstWriter::Result XPCBurstWriter::write(const XPCCodec::Frame& frame, bool mayHold) {
    std::unique_lock lock(mutex_);
    const Target target = owner_.target(true);
    if (!target.resumed) return {Outcome::NotResumed, 0};
    if (epoch_ != target.epoch) {
        dropLocked();
        epoch_ = target.epoch;
    }
    if (target.socket < 0) return {Outcome::Unreachable, 0};
    // deadEpoch_ starts at 0, so a connected socket needs a nonzero epoch or its writes are
    // refused here.
    if (deadEpoch_ == target.epoch) return {Outcome::Failed, target.epoch};
    const auto now = Clock::now();
    const bool quiet = pendingLocked() == 0 && now - lastSend_ >= kBurstWindow;
    if (pendingLocked() == 0) {
        out_.clear();
        sent_ = 0;
    }
    if (!frame.fds.empty()) {
        std::vector<FileDescriptor> fds;
        // Owned here until sent: the message that lent them may be gone by then.
        for (int fd : frame.fds)
            fds.emplace_back(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        // The offset counts from sent_ and is taken before the bytes are added, so it marks the
        // frame's first byte.
        fdsAt_.emplace_back(out_.size() - sent_, std::move(fds));
    }
    out_ += frame.bytes;
    if (mayHold && frame.fds.empty() && !quiet && !watchingWritable_ && pendingLocked() <= kMaxHeld) {
        if (!flushScheduled_) {
            flushScheduled_ = true;
            // After a send 200 microseconds ago the flush is due in 300, which ends the window; if
            // the window is already over, a full one is started.
            owner_.flushLater(lastSend_ + kBurstWindow > now ? lastSend_ + kBurstWindow - now : kBurstWindow,
                              false);
        }
        return {Outcome::Sent, target.epoch};
    }
    Result r = flushLocked(target, now);
    if (r.outcome != Outcome::Sent) return r;
    if (pendingLocked() > kBudget) return waitLocked(lock, kBudget);
    return r;
}

XPCBurstWriter::Result XPCBurstWriter::waitLocked(std::unique_lock<std::mutex>& lock, std::size_t limit) {
    const std::uint64_t epoch = epoch_;
    while (pendingLocked() > limit) {
        if (deadEpoch_ == epoch || epoch_ != epoch) return {Outcome::Failed, epoch};
        const auto deadline = lastProgress_ + kStallLimit;
        if (Clock::now() >= deadline) {
            deadEpoch_ = epoch;
            dropLocked();
            return {Outcome::Stalled, epoch};
        }
        // Gives up the lock so that flush can drain the queue. The deadline is worked out again on
        // each pass, so a peer that keeps taking bytes pushes it back.
        drained_.wait_until(lock, deadline);
    }
    return {Outcome::Sent, epoch};
}

XPCBurstWriter::Result XPCBurstWriter::flush(bool wait, bool stallCheck) {
    std::unique_lock lock(mutex_);
    if (stallCheck)
        stallCheckScheduled_ = false;
    else
        flushScheduled_ = false;
    const auto now = Clock::now();
    if (pendingLocked() == 0) return {Outcome::Sent, epoch_};
    Target target = owner_.target(false);
    // The queue belongs to epoch_; with the socket set to -1, flushLocked drops it instead of
    // sending it elsewhere.
    if (target.epoch != epoch_ || deadEpoch_ == epoch_) target.socket = -1;
    Result r = flushLocked(target, now);
    if (r.outcome == Outcome::Sent && pendingLocked() > 0) {
        if (now - lastProgress_ >= kStallLimit) {
            deadEpoch_ = epoch_;
            dropLocked();
            return {Outcome::Stalled, epoch_};
        }
        if (wait) return waitLocked(lock, 0);
    }
    return r;
}

XPCBurstWriter::Result XPCBurstWriter::flushLocked(const Target& target, Clock::time_point now) {
    const std::uint64_t epoch = epoch_;
    if (target.socket < 0) {
        dropLocked();
        return {Outcome::Unreachable, epoch};
    }
    const bool wasPending = watchingWritable_;
    // Output was not stuck before this call, so the stall clock starts now and not at some
    // long-past send.
    if (!wasPending) lastProgress_ = now;
    while (sent_ < out_.size()) {
        // Up to the next frame that carries descriptors, or that frame with its own.
        std::vector<int> fds;
        // With 300 bytes waiting and descriptors at 100 and 200, three full sends of 100 follow:
        // the first without descriptors, the other two each with their own.
        std::size_t end = out_.size() - sent_;
        if (!fdsAt_.empty()) {
            if (fdsAt_.front().first == 0) {
                for (const auto& fd : fdsAt_.front().second)
                    fds.push_back(fd.get());
                end = fdsAt_.size() > 1 ? fdsAt_[1].first : end;
            } else {
                end = fdsAt_.front().first;
            }
        }
        SocketSend s =
            sendWithDescriptors(target.socket, std::string_view(out_).substr(sent_, end), {}, fds, true);
        if (s.failed) {
            deadEpoch_ = epoch;
            dropLocked();
            return {Outcome::Failed, epoch};
        }
        if (s.sent == 0) break;
        lastProgress_ = now;
        lastSend_ = now;
        sent_ += s.sent;
        if (!fds.empty()) fdsAt_.front().second.clear(); // the kernel has its own copies now
        if (!fdsAt_.empty() && fdsAt_.front().second.empty() && fdsAt_.front().first == 0) fdsAt_.pop_front();
        for (auto& [offset, _] : fdsAt_)
            offset -= s.sent;
        if (s.sent < end) break;
    }
    if (sent_ == out_.size()) {
        out_.clear();
        sent_ = 0;
        if (watchingWritable_) {
            watchingWritable_ = false;
            owner_.watchWritable(false);
        }
        drained_.notify_all();
        return {Outcome::Sent, epoch};
    }
    // The socket is full: the rest goes when it can take more, and a peer that takes nothing for
    // the stall limit is given up on.
    if (sent_ > (1u << 20) && sent_ > out_.size() / 2) {
        // Drops the sent front once it is over 1 MiB and more than half of out_, which keeps the
        // copying rare. Offsets in fdsAt_ count from sent_ and need no change.
        out_.erase(0, sent_);
        sent_ = 0;
    }
    if (!watchingWritable_) {
        watchingWritable_ = true;
        owner_.watchWritable(true);
    }
    // One check at a time is scheduled. flush clears the flag when the check runs, and a queue
    // that is still waiting then comes through here and schedules the next.
    if (!stallCheckScheduled_) {
        stallCheckScheduled_ = true;
        owner_.flushLater(kStallLimit, true);
    }
    drained_.notify_all();
    return {Outcome::Sent, epoch};
}
