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
    std::lock_guard lock(mutex_);
    // One timer serves every restart: rescheduling it drops the ticks of the previous item, as a
    // new timer would, without making one per item.
    currentTime_ = 0;
    if (!currentQueue_) currentQueue_.emplace("wardenTimeCountdown");
    const std::uint64_t generation = ++generation_;
    second_ = second;
    fileName_ = fileName;
    overTimeHandle_ = std::move(overTimeHandle);
    const bool fresh = !timer_;
    if (fresh) timer_ = DispatchSourceTimer::makeTimerSource(*currentQueue_);
    timer_->setEventHandler([this, generation] { tick(generation); });
    timer_->schedule(std::chrono::nanoseconds(0), std::chrono::seconds(second > 0 ? second : 1));
    if (fresh) timer_->resume();
}

void TimeCountdown::restartCount() {
    std::lock_guard lock(mutex_);
    currentTime_ = 0;
}

void TimeCountdown::tick(std::uint64_t generation) {
    std::function<void(const std::string&)> handle;
    std::string name;
    std::int64_t count;
    {
        std::lock_guard lock(mutex_);
        // A tick of a timer that has since been replaced belongs to nobody.
        if (generation != generation_) return;
        count = ++currentTime_;
        if (count >= second_) {
            handle = overTimeHandle_;
            name = fileName_;
        }
    }
    NSLog("currentTime:" + std::to_string(count));
    if (handle) handle(name);
}
