#pragma once
// Counts outstanding work. notify() runs its closure on a queue once the count is back at zero
// (at once when it already is); wait() blocks until then.

#include "platform/dispatch/DispatchQueue.hpp"

#include <chrono>
#include <memory>
#include <optional>

class DispatchGroup {
public:
    DispatchGroup();

    void enter() const;
    // A leave() without an enter() is a programming error: it asserts in debug builds and is
    // reported on standard error and ignored otherwise.
    void leave() const;
    void notify(const DispatchQueue& queue, DispatchQueue::Work work) const;
    // Waits without limit, or up to the timeout; returns false when the timeout passed first.
    bool wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};
