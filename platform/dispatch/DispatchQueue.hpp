#pragma once
// Work queues in the shape the application expects: one main queue, one default global queue
// backed by a pool sized to the cores, and labelled serial queues, each on a thread named after
// its label. A queue object is a handle: copies refer to the same queue. An exception thrown by
// work never leaves the queue: it is reported on standard error.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class DispatchGroup;

class DispatchQueue {
public:
    using Work = std::function<void()>;
    using Duration = std::chrono::steady_clock::duration;

    // A new serial queue, strictly first in, first out. Its thread starts with the first work,
    // carries the label (cut to what the kernel keeps) and ends once no handle to the queue is
    // left and its work is done. Pending asyncAfter() work holds a handle.
    explicit DispatchQueue(std::string label);

    static DispatchQueue main();
    static DispatchQueue global();

    // Runs work(0) … work(iterations - 1) on the calling thread and on up to `helpers` threads of
    // the global queue, and returns once every one has run. The caller takes part and waits only
    // for work already running, so it ends even when it is itself a thread of the pool.
    static void concurrentPerform(std::size_t iterations, std::size_t helpers,
                                  const std::function<void(std::size_t)>& work);

    void async(Work work) const;
    void async(const DispatchGroup& group, Work work) const;
    // Runs the work on the queue and waits for it. Called on the queue's own thread, the work runs
    // at once instead of deadlocking.
    void sync(Work work) const;
    void asyncAfter(Duration delay, Work work) const;
    template <class Rep, class Period>
    void asyncAfter(std::chrono::duration<Rep, Period> delay, Work work) const {
        asyncAfter(std::chrono::duration_cast<Duration>(delay), std::move(work));
    }

    const std::string& label() const;
    // True when the calling thread is the one this queue runs its work on (for the global queue:
    // any of its pool threads).
    bool isCurrent() const;

    struct Impl;
    explicit DispatchQueue(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    const std::shared_ptr<Impl>& impl() const { return impl_; }
    bool operator==(const DispatchQueue& other) const { return impl_ == other.impl_; }

private:
    std::shared_ptr<Impl> impl_;
};
