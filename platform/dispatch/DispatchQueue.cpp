/*
 * Runs closures on queues of three kinds: the main queue, which hands them to postMain(); a
 * process-wide pool whose threads share one list; and serial queues, each with its own list and at
 * most one thread. A handle forwards to its Impl's post(), and a worker takes one closure under
 * the lock, runs it unlocked through dispatch_detail::invoke() and comes back for the next. Worker
 * loops record their queue in currentQueue, which isCurrent() compares and sync() relies on to run
 * inline instead of waiting for itself.
 */
#include "platform/dispatch/DispatchQueue.hpp"

#include "platform/dispatch/DispatchGroup.hpp"
#include "platform/dispatch/DispatchInternal.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/dispatch/ThreadIdle.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using dispatch_detail::Immortal;

struct DispatchQueue::Impl {
    explicit Impl(std::string label) : label(std::move(label)) {}
    virtual ~Impl() = default;
    virtual void post(Work work) = 0;
    virtual bool isCurrent() const = 0;
    const std::string label;
};

namespace {

using Work = DispatchQueue::Work;

// The queue whose work the calling thread runs: a serial queue's state, or the global pool.
thread_local const void* currentQueue = nullptr;

class MainImpl final : public DispatchQueue::Impl {
public:
    MainImpl() : Impl("main") {}
    void post(Work work) override { dispatch_detail::postMain(std::move(work)); }
    bool isCurrent() const override { return MainQueue::isMainThread(); }
};

// Lives for the whole process (see global()), so its detached threads may use `this` forever.
class GlobalImpl final : public DispatchQueue::Impl {
public:
    GlobalImpl() : Impl("global") {
        // hardware_concurrency() may return 0 when the count is unknown: 0 or 1 gives two threads,
        // 8 gives eight.
        unsigned threads = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < threads; ++i)
            std::thread([this] { loop(); }).detach();
    }

    void post(Work work) override {
        {
            std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
        }
        wake_.notify_one();
    }

    bool isCurrent() const override { return currentQueue == this; }

private:
    void loop() {
        dispatch_detail::setThreadName(label);
        currentQueue = this;
        std::unique_lock lock(mutex_);
        for (;;) {
            ThreadIdle::waitForWork(lock, wake_, [this] { return !work_.empty(); });
            Work work = std::move(work_.front());
            work_.pop_front();
            // Unlocked while the work runs, so other pool threads can take work and the closure
            // itself can post here.
            lock.unlock();
            dispatch_detail::invoke(work, label);
            // Destroys the captures before relocking: a destructor among them may post to this
            // queue, which would lock the mutex a second time.
            work = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Work> work_;
};

// Shared by the handles (through SerialImpl) and the queue's thread, which keeps it alive until
// the last handle is gone and the work is drained.
struct SerialState {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Work> work;
    // Set by the first post and never cleared, so the queue gets one thread at most and its order
    // holds.
    bool started = false;
    bool closed = false;
};

class SerialImpl final : public DispatchQueue::Impl {
public:
    explicit SerialImpl(std::string label)
        : Impl(std::move(label)), state_(std::make_shared<SerialState>()) {}

    // Does not join: the last handle may go on the queue's own thread. Closing only lets the loop
    // end once its list is empty.
    ~SerialImpl() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
        }
        state_->wake.notify_one();
    }

    void post(Work work) override {
        bool start = false;
        {
            std::lock_guard lock(state_->mutex);
            state_->work.push_back(std::move(work));
            // exchange() returns the old value, so only the first post sees false and starts the
            // thread. Deciding under the lock keeps two racing first posts from starting two.
            start = !std::exchange(state_->started, true);
        }
        // The thread starts with the first work, so a queue that is never used costs none.
        if (start)
            std::thread(loop, state_, label).detach();
        else
            state_->wake.notify_one();
    }

    // Compares the state, not this object, because the thread shares only the state and can
    // outlive the SerialImpl.
    bool isCurrent() const override { return currentQueue == state_.get(); }

private:
    // Both parameters are by value: the thread needs its own share of the state and its own label
    // after the SerialImpl is gone.
    static void loop(std::shared_ptr<SerialState> state, std::string label) {
        dispatch_detail::setThreadName(label);
        currentQueue = state.get();
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->wake.wait(lock, [&] { return !state->work.empty() || state->closed; });
            // Woken with an empty list means closed; work still pending at closing is run first.
            if (state->work.empty()) break;
            Work work = std::move(state->work.front());
            state->work.pop_front();
            lock.unlock();
            dispatch_detail::invoke(work, label);
            work = nullptr; // may release the last handle, which locks the state
            lock.lock();
        }
    }

    std::shared_ptr<SerialState> state_;
};

} // namespace

DispatchQueue::DispatchQueue(std::string label) : impl_(std::make_shared<SerialImpl>(std::move(label))) {}

DispatchQueue DispatchQueue::main() {
    static Immortal<std::shared_ptr<Impl>> queue(std::make_shared<MainImpl>());
    return DispatchQueue(queue.value);
}

void DispatchQueue::concurrentPerform(std::size_t iterations, std::size_t helpers,
                                      const std::function<void(std::size_t)>& work) {
    struct State {
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        std::mutex mutex;
        std::condition_variable finished;
    };
    // Shared ownership, because a helper may still be waiting in the pool after this call has
    // returned.
    auto state = std::make_shared<State>();
    // A helper that starts after the last iteration was taken touches nothing but the state.
    const auto take = [state, iterations, &work] {
        // Each fetch_add hands out one index. With 3 iterations, the threads draw 0, 1 and 2
        // between them; whoever draws 3 or more leaves without touching `work`, whose reference
        // may be dead by then.
        for (std::size_t i; (i = state->next.fetch_add(1)) < iterations;) {
            work(i);
            if (state->done.fetch_add(1) + 1 == iterations) {
                // Taking the lock keeps the notification from falling between the caller's check
                // of `done` and its sleep, where it would be lost.
                std::lock_guard lock(state->mutex);
                state->finished.notify_all();
            }
        }
    };
    for (std::size_t h = 0; h < std::min(helpers, iterations); ++h)
        global().async(take);
    take();
    std::unique_lock lock(state->mutex);
    // `done` counts finished iterations, not drawn ones, so helpers still inside work() are waited
    // for. Zero iterations return at once.
    state->finished.wait(lock, [&] { return state->done.load() == iterations; });
}

DispatchQueue DispatchQueue::global() {
    static Immortal<std::shared_ptr<Impl>> queue(std::make_shared<GlobalImpl>());
    return DispatchQueue(queue.value);
}

void DispatchQueue::async(Work work) const {
    impl_->post(std::move(work));
}

void DispatchQueue::async(const DispatchGroup& group, Work work) const {
    // Enters before posting; otherwise the work could run and leave the group before it had
    // entered.
    group.enter();
    impl_->post([group, work = std::move(work)] {
        // Leaves even when the work throws; the queue reports the exception.
        struct Leave {
            const DispatchGroup& group;
            ~Leave() { group.leave(); }
        } leave{group};
        work();
    });
}

void DispatchQueue::sync(Work work) const {
    // Posting from the queue's own serial thread would wait for a closure queued behind the one
    // now running.
    if (isCurrent()) {
        dispatch_detail::invoke(work, label());
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // Capturing locals by reference is sound only because this frame stays until `done` is set.
    impl_->post([&] {
        dispatch_detail::invoke(work, label());
        // Signalled under the lock: the waiter cannot return and destroy these before we let go.
        std::lock_guard lock(mutex);
        done = true;
        finished.notify_one();
    });
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
}

void DispatchQueue::asyncAfter(Duration delay, Work work) const {
    // The timer closure only posts, so the work runs on the queue, behind what is already there,
    // and the delay is a minimum. It is mutable so that the work can be moved out rather than
    // copied.
    dispatch_detail::addTimer(
        dispatch_detail::Clock::now() + delay,
        [queue = *this, work = std::move(work)]() mutable { queue.async(std::move(work)); });
}

const std::string& DispatchQueue::label() const {
    return impl_->label;
}

bool DispatchQueue::isCurrent() const {
    return impl_->isCurrent();
}
