#include "platform/dispatch/DispatchSourceTimer.hpp"

#include "platform/dispatch/DispatchInternal.hpp"

#include <mutex>

using dispatch_detail::Clock;

// The timer thread holds only a weak reference: when the last handle goes, the timer stops.
// Each arming carries a generation, so a firing already taken off the timer thread's list by the
// time the timer was re-scheduled, suspended or cancelled does nothing.
struct DispatchSourceTimer::Impl : std::enable_shared_from_this<Impl> {
    explicit Impl(DispatchQueue queue) : queue(std::move(queue)) {}
    ~Impl() {
        if (armed) dispatch_detail::removeTimer(*armed);
    }

    // Called with the mutex held.
    void arm() {
        if (armed) dispatch_detail::removeTimer(*armed);
        armed.reset();
        if (!next || suspended || cancelled) return;
        std::weak_ptr<Impl> weak = weak_from_this();
        armed = dispatch_detail::addTimer(*next, [weak, gen = generation] {
            if (auto self = weak.lock()) self->fire(gen);
        });
    }

    void disarm() {
        ++generation;
        if (armed) dispatch_detail::removeTimer(*armed);
        armed.reset();
    }

    // Runs on the timer thread.
    void fire(std::uint64_t gen) {
        {
            std::lock_guard lock(mutex);
            if (gen != generation || suspended || cancelled) return;
            armed.reset();
            if (interval) {
                // Deadlines passed while the timer thread was held up merge into one firing.
                const auto now = Clock::now();
                *next += *interval;
                if (*next <= now) *next = now + *interval;
                arm();
            } else {
                next.reset();
            }
            if (std::exchange(pending, true)) return;
        }
        queue.async([self = shared_from_this()] { self->deliver(); });
    }

    // Runs on the timer's queue.
    void deliver() {
        std::shared_ptr<const DispatchQueue::Work> work;
        {
            std::lock_guard lock(mutex);
            pending = false;
            if (cancelled) return;
            if (suspended) {
                missed = true;
                return;
            }
            work = handler;
        }
        if (work) dispatch_detail::invoke(*work, queue.label());
    }

    const DispatchQueue queue;
    std::mutex mutex;
    std::shared_ptr<const DispatchQueue::Work> handler;
    std::optional<Clock::time_point> next;
    std::optional<Duration> interval;
    std::optional<dispatch_detail::TimerKey> armed;
    std::uint64_t generation = 0;
    bool suspended = true;
    bool cancelled = false;
    bool pending = false;
    // A firing that reached the queue after suspend(): resume() delivers it at once.
    bool missed = false;
};

DispatchSourceTimer DispatchSourceTimer::makeTimerSource(const DispatchQueue& queue) {
    return DispatchSourceTimer(std::make_shared<Impl>(queue));
}

void DispatchSourceTimer::schedule(Duration deadline, std::optional<Duration> repeating) const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->cancelled) return;
    impl_->disarm();
    impl_->next = Clock::now() + deadline;
    impl_->interval = repeating;
    impl_->missed = false;
    impl_->arm();
}

void DispatchSourceTimer::setEventHandler(DispatchQueue::Work handler) const {
    auto work = std::make_shared<const DispatchQueue::Work>(std::move(handler));
    std::lock_guard lock(impl_->mutex);
    if (!impl_->cancelled) impl_->handler.swap(work);
}

void DispatchSourceTimer::resume() const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->cancelled || !impl_->suspended) return;
    impl_->suspended = false;
    if (std::exchange(impl_->missed, false)) impl_->next = Clock::now();
    impl_->arm();
}

void DispatchSourceTimer::suspend() const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->cancelled || impl_->suspended) return;
    impl_->suspended = true;
    impl_->disarm();
}

void DispatchSourceTimer::cancel() const {
    std::shared_ptr<const DispatchQueue::Work> released;
    std::lock_guard lock(impl_->mutex);
    if (impl_->cancelled) return;
    impl_->cancelled = true;
    impl_->disarm();
    // Dropping the handler breaks the cycle of a handler that holds its own timer.
    released.swap(impl_->handler);
}

bool DispatchSourceTimer::isCancelled() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->cancelled;
}
