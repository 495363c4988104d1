#include "Warden/TimeCountdown.hpp"

#include "Warden/WardenLog.hpp"

#include <chrono>

std::shared_ptr<TimeCountdown> TimeCountdown::shareInstance() {
    static const std::shared_ptr<TimeCountdown> instance = std::make_shared<TimeCountdown>();
    return instance;
}

std::int64_t TimeCountdown::currentTime() const {
    std::lock_guard lock(mutex_);
    return currentTime_;
}

void TimeCountdown::setCurrentTime(std::int64_t value) {
    std::lock_guard lock(mutex_);
    currentTime_ = value;
}

void TimeCountdown::startTimeOut(std::int64_t second, const std::string& fileName,
                                 std::function<void(const std::string&)> overTimeHandle) {
    NSLog("startTimeOut," + fileName);
    const std::chrono::seconds interval(second > 0 ? second : 1);
    bool tickedAtOnce = false;
    {
        std::lock_guard lock(mutex_);
        currentTime_ = 0;
        if (!currentQueue_) currentQueue_.emplace("wardenTimeCountdown");
        second_ = second;
        fileName_ = fileName;
        overTimeHandle_ = std::move(overTimeHandle);
        const auto now = Clock::now();
        if (timer_ && interval == interval_ && second > 1) {
            // A list restarts the watchdog for every item. Re-arming the timer each time would
            // cost two thread hand-offs per item, so the running timer keeps its cadence and the
            // restart makes the first tick itself (it cannot be over time yet); a later tick that
            // comes before this restart's next one moves the timer onto it (see tick()).
            currentTime_ = 1;
            nextTick_ = now + interval;
            tickedAtOnce = true;
        } else {
            if (!timer_) {
                timer_ = DispatchSourceTimer::makeTimerSource(*currentQueue_);
                timer_->setEventHandler([this] { tick(); });
                timer_->resume();
            }
            interval_ = interval;
            nextTick_ = now;
            timer_->schedule(std::chrono::nanoseconds(0), interval_);
        }
    }
    if (tickedAtOnce) NSLog("currentTime:1");
}

void TimeCountdown::restartCount() {
    std::lock_guard lock(mutex_);
    currentTime_ = 0;
}

void TimeCountdown::tick() {
    std::function<void(const std::string&)> handle;
    std::string name;
    std::int64_t count;
    {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        if (now < nextTick_) {
            // The timer still runs on an earlier restart's cadence.
            timer_->schedule(nextTick_ - now, interval_);
            return;
        }
        nextTick_ += interval_;
        if (nextTick_ <= now) nextTick_ = now + interval_;
        count = ++currentTime_;
        if (count >= second_) {
            handle = overTimeHandle_;
            name = fileName_;
        }
    }
    NSLog("currentTime:" + std::to_string(count));
    if (handle) handle(name);
}
