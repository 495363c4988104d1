#pragma once
// A timer on the main run loop, the way the interface schedules its refreshes: it runs its block
// on the main queue after each interval (or once) until it is invalidated. A scheduled timer keeps
// itself, and so whatever its block holds, alive until it is invalidated or, when it does not
// repeat, has fired. Main thread only.

#include "platform/foundation/PropertyList.hpp"

#include <functional>
#include <memory>

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;

    // The first firing comes one interval from now; there is no tolerance. Intervals below 0.1 ms
    // are taken as 0.1 ms.
    static std::shared_ptr<Timer> scheduledTimer(double timeInterval, bool repeats, PropertyList userInfo,
                                                 Block block);

    void invalidate();
    bool isValid() const { return valid_; }
    double timeInterval() const { return interval_; }
    const PropertyList& userInfo() const { return userInfo_; }
    // Runs the block now, as a firing does; a timer that does not repeat is invalid afterwards.
    void fire();

    // While it lives, timers scheduled from then on do not follow real time: they fire only inside
    // advance(), on the calling thread, in the order of their firing times.
    class ManualClock {
    public:
        ManualClock();
        ~ManualClock();
        ManualClock(const ManualClock&) = delete;
        ManualClock& operator=(const ManualClock&) = delete;

        void advance(double seconds);
        // Seconds passed since the clock was installed.
        double now() const;
        // Timers of this clock that are still valid.
        int scheduledCount() const;
    };

    struct Impl;
    Timer(double interval, bool repeats, PropertyList userInfo, Block block);
    ~Timer();

private:
    double interval_;
    bool repeats_;
    PropertyList userInfo_;
    Block block_;
    bool valid_ = true;
    std::unique_ptr<Impl> impl_;
};
