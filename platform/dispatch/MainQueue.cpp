#include "platform/dispatch/MainQueue.hpp"

#include "platform/dispatch/DispatchInternal.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using dispatch_detail::Clock;
using dispatch_detail::Work;

namespace {

struct MainState {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<Work> work;
    bool exitRequested = false;
    int exitCode = 0;
    std::atomic<std::thread::id> thread{};
    // Held while the waker runs, so that after unbind() returns it is never called again.
    std::mutex wakerMutex;
    MainQueue::Waker waker;
};

MainState& state() {
    static dispatch_detail::Immortal<MainState> s;
    return s.value;
}

// The first thread that drives the queue becomes the main thread, unless a binding named one.
void claimMainThread(MainState& s) {
    std::thread::id none;
    s.thread.compare_exchange_strong(none, std::this_thread::get_id());
}

} // namespace

void dispatch_detail::postMain(Work work) {
    MainState& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.work.push_back(std::move(work));
    }
    s.posted.notify_all();
    std::lock_guard lock(s.wakerMutex);
    if (s.waker) dispatch_detail::invoke(s.waker, "main");
}

void MainQueue::bind(Waker waker) {
    MainState& s = state();
    s.thread.store(std::this_thread::get_id());
    std::lock_guard wakerLock(s.wakerMutex);
    s.waker = std::move(waker);
    std::size_t pending = 0;
    {
        std::lock_guard lock(s.mutex);
        pending = s.work.size();
    }
    // Work posted before the binding gets its wakes now; a post racing with this may be woken
    // twice, which only costs a runOne() that finds nothing.
    for (std::size_t i = 0; s.waker && i < pending; ++i)
        dispatch_detail::invoke(s.waker, "main");
}

void MainQueue::unbind() {
    MainState& s = state();
    std::lock_guard lock(s.wakerMutex);
    s.waker = nullptr;
}

bool MainQueue::runOne() {
    MainState& s = state();
    claimMainThread(s);
    Work work;
    {
        std::lock_guard lock(s.mutex);
        if (s.work.empty()) return false;
        work = std::move(s.work.front());
        s.work.pop_front();
    }
    dispatch_detail::invoke(work, "main");
    return true;
}

int MainQueue::drain() {
    int count = 0;
    while (runOne())
        ++count;
    return count;
}

bool MainQueue::drainUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    MainState& s = state();
    claimMainThread(s);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (pred()) return true;
        if (runOne()) continue;
        const auto now = Clock::now();
        if (now >= deadline) return pred();
        // A post wakes us at once; the short slice catches conditions other threads change
        // without posting.
        std::unique_lock lock(s.mutex);
        s.posted.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(5)),
                            [&] { return !s.work.empty(); });
    }
}

int MainQueue::run() {
    MainState& s = state();
    claimMainThread(s);
    for (;;) {
        Work work;
        {
            std::unique_lock lock(s.mutex);
            s.posted.wait(lock, [&] { return s.exitRequested || !s.work.empty(); });
            if (s.exitRequested) {
                s.exitRequested = false;
                return s.exitCode;
            }
            work = std::move(s.work.front());
            s.work.pop_front();
        }
        dispatch_detail::invoke(work, "main");
    }
}

void MainQueue::exit(int code) {
    MainState& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.exitRequested = true;
        s.exitCode = code;
    }
    s.posted.notify_all();
}

bool MainQueue::isMainThread() {
    return state().thread.load() == std::this_thread::get_id();
}
