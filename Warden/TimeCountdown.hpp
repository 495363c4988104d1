#pragma once
// The watchdog of Warden's deletes and shreds: one per process, restarted before every item with
// a tick interval (also the number of ticks that means over time), the item's path and what to do
// then. It measures time without progress: work that is still moving calls restartCount(), so only
// an item that is stuck is reported.

#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/DispatchSourceTimer.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class TimeCountdown {
public:
    static std::shared_ptr<TimeCountdown> shareInstance();

    std::int64_t currentTime() const;
    void setCurrentTime(std::int64_t value);

    // Replaces the watchdog of the previous call, whoever made it. The first tick comes at once.
    void startTimeOut(std::int64_t second, const std::string& fileName,
                      std::function<void(const std::string&)> overTimeHandle);
    // Progress on the item being timed: counting starts again from 0.
    void restartCount();

    TimeCountdown() = default;

private:
    using Clock = std::chrono::steady_clock;

    void tick();

    mutable std::mutex mutex_;
    std::int64_t currentTime_ = 0;
    std::optional<DispatchSourceTimer> timer_;
    std::optional<DispatchQueue> currentQueue_;
    std::chrono::seconds interval_{0};
    // When the tick that follows the last restart is due; earlier firings of the timer are not
    // counted.
    Clock::time_point nextTick_;
    std::int64_t second_ = 0;
    std::string fileName_;
    std::function<void(const std::string&)> overTimeHandle_;
};
