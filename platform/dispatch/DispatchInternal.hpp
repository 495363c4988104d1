#pragma once
// What the dispatch files share and nothing else uses: guarded calls, the one timer thread, and
// storage for process-wide state that is never destroyed, so queues keep working while static
// objects elsewhere are torn down at exit.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace dispatch_detail {

using Clock = std::chrono::steady_clock;
using Work = std::function<void()>;

template <class T> union Immortal {
    T value;
    template <class... A> explicit Immortal(A&&... args) : value(std::forward<A>(args)...) {}
    ~Immortal() {}
};

// Runs work so that no exception leaves it: a throw becomes one line on standard error.
void invoke(const Work& work, const std::string& label) noexcept;
// Names the calling thread, cut to the 15 bytes the kernel keeps.
void setThreadName(const std::string& name);

void postMain(Work work);

// The timer thread calls `fire` on itself at `when`; fire must only hand work on, never run it.
using TimerKey = std::pair<Clock::time_point, std::uint64_t>;
TimerKey addTimer(Clock::time_point when, Work fire);
void removeTimer(const TimerKey& key);

} // namespace dispatch_detail
