/*
 * Runs work behind an exception guard and fires timers from one detached thread. Timers sit in a
 * map ordered by due time; the thread sleeps until the first is due, takes it out, and calls it
 * with the lock released. Adding and removing entries share that lock.
 */
#include "platform/dispatch/DispatchInternal.hpp"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace dispatch_detail {

void invoke(const Work& work, const std::string& label) noexcept {
    try {
        if (work) work();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dispatch: work on queue \"%s\" threw: %s\n", label.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "dispatch: work on queue \"%s\" threw a non-standard exception\n",
                     label.c_str());
    }
}

void setThreadName(const std::string& name) {
    // Cut on a character boundary so the name stays valid UTF-8.
    std::size_t n = std::min<std::size_t>(name.size(), 15);
    // With 14 ASCII bytes and a two-byte character, the cut at 15 would split the character, so it
    // moves back to 14.
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    pthread_setname_np(pthread_self(), name.substr(0, n).c_str());
}

namespace {

class TimerThread {
public:
    TimerKey add(Clock::time_point when, Work fire) {
        std::lock_guard lock(mutex_);
        // The thread starts with the first timer, so a process without timers has none.
        if (!started_) {
            started_ = true;
            std::thread([this] { loop(); }).detach();
        }
        // The sequence number keeps timers due at the same instant apart and in the order they
        // were added.
        TimerKey key{when, nextSeq_++};
        // Tested before insertion. Only a new earliest timer must cut the sleep short: while
        // waiting for 100, one at 50 wakes the thread and one at 150 does not.
        bool earliest = entries_.empty() || key < entries_.begin()->first;
        entries_.emplace(key, std::move(fire));
        if (earliest) wake_.notify_one();
        return key;
    }

    void remove(const TimerKey& key) {
        // Declared before the lock so the closure is destroyed after the mutex is released; its
        // captures may run code of their own. A timer already taken out to fire is not found here
        // and still runs.
        Work dropped;
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(key); it != entries_.end()) {
            dropped = std::move(it->second);
            entries_.erase(it);
        }
    }

private:
    void loop() {
        setThreadName("dispatch-timer");
        std::unique_lock lock(mutex_);
        for (;;) {
            if (entries_.empty()) {
                wake_.wait(lock);
                continue;
            }
            auto first = entries_.begin();
            if (first->first.first > Clock::now()) {
                wake_.wait_until(lock, first->first.first);
                continue;
            }
            // Moved out and erased before unlocking, because the map may change while the closure
            // runs.
            Work fire = std::move(first->second);
            entries_.erase(first);
            lock.unlock();
            invoke(fire, "dispatch-timer");
            fire = nullptr; // may drop the last handle of a queue: not under our lock
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<TimerKey, Work> entries_;
    std::uint64_t nextSeq_ = 0;
    bool started_ = false;
};

TimerThread& timerThread() {
    // The detached thread uses this mutex and map until the process ends, so they must outlive
    // static destruction.
    static Immortal<TimerThread> thread;
    return thread.value;
}

} // namespace

TimerKey addTimer(Clock::time_point when, Work fire) {
    return timerThread().add(when, std::move(fire));
}
void removeTimer(const TimerKey& key) {
    timerThread().remove(key);
}

} // namespace dispatch_detail
