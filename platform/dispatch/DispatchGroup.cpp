/*
 * Keeps a count under a mutex and releases waiters and stored closures when it returns to zero.
 * The state sits behind a shared pointer, so copies of a group work on the same count. Closures go
 * to their queues and never run inside leave() or notify() directly.
 */
#include "platform/dispatch/DispatchGroup.hpp"

#include <cassert>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

struct DispatchGroup::Impl {
    std::mutex mutex;
    std::condition_variable empty;
    long count = 0;
    std::vector<std::pair<DispatchQueue, DispatchQueue::Work>> notifies;
};

DispatchGroup::DispatchGroup() : impl_(std::make_shared<Impl>()) {}

void DispatchGroup::enter() const {
    std::lock_guard lock(impl_->mutex);
    ++impl_->count;
}

void DispatchGroup::leave() const {
    std::vector<std::pair<DispatchQueue, DispatchQueue::Work>> ready;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->count == 0) {
            // A programming error; in a release build the count stays at zero so the group
            // keeps working for later enters.
            std::fprintf(stderr, "dispatch: DispatchGroup::leave() without a matching enter()\n");
            assert(!"DispatchGroup::leave() without a matching enter()");
            return;
        }
        // After two enters the first leave() goes from 2 to 1 and stops here; the second reaches 0
        // and releases everything.
        if (--impl_->count > 0) return;
        ready.swap(impl_->notifies);
        impl_->empty.notify_all();
    }
    // Queued after the lock is released, so the queue is not called with the group's mutex held.
    for (auto& [queue, work] : ready)
        queue.async(std::move(work));
}

void DispatchGroup::notify(const DispatchQueue& queue, DispatchQueue::Work work) const {
    {
        std::lock_guard lock(impl_->mutex);
        // Checked and stored under one lock, so the last leave() cannot slip in between and strand
        // the closure.
        if (impl_->count > 0) {
            impl_->notifies.emplace_back(queue, std::move(work));
            return;
        }
    }
    queue.async(std::move(work));
}

bool DispatchGroup::wait(std::optional<std::chrono::milliseconds> timeout) const {
    std::unique_lock lock(impl_->mutex);
    // Rechecked on each wake-up, which covers spurious ones and a group entered again before the
    // waiter ran.
    auto done = [this] { return impl_->count == 0; };
    if (!timeout) {
        impl_->empty.wait(lock, done);
        return true;
    }
    return impl_->empty.wait_for(lock, *timeout, done);
}
