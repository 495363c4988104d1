#pragma once
// A repeating (or one-shot) timer that fires its handler on a queue. A new timer starts
// suspended: it fires only after resume(). Firings that come while the handler is still queued
// merge into one. cancel() is final: once it returns, no handler starts any more (one already
// running finishes). The timer stops when its last handle goes.

#include "platform/dispatch/DispatchQueue.hpp"

#include <chrono>
#include <memory>
#include <optional>

class DispatchSourceTimer {
public:
    using Duration = std::chrono::steady_clock::duration;

    static DispatchSourceTimer makeTimerSource(const DispatchQueue& queue);

    // First firing after `deadline` from now, then every `repeating` (none: once).
    void schedule(Duration deadline, std::optional<Duration> repeating = std::nullopt) const;
    void setEventHandler(DispatchQueue::Work handler) const;
    // Not counted: one resume() undoes any number of suspend() calls. A firing that came while
    // suspended is delivered at once on resume().
    void resume() const;
    void suspend() const;
    void cancel() const;
    bool isCancelled() const;

    struct Impl;
    explicit DispatchSourceTimer(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

private:
    std::shared_ptr<Impl> impl_;
};
