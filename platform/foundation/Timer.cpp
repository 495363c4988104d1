/*
 * Runs timers from one of two clocks, chosen when a timer is scheduled: a dispatch source on the
 * main queue, or the manual clock if one is installed. Both end in fire(), which runs the block
 * and then invalidates a timer that does not repeat. The set in scheduled() owns the running
 * timers, while manual entries and source handlers refer to them weakly, so invalidate() can let a
 * timer go. This shared state has no lock.
 */
#include "platform/foundation/Timer.hpp"

#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/DispatchSourceTimer.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <vector>

namespace {

struct Manual {
    double now = 0;
    std::uint64_t scheduled = 0;
    // Timers of the manual clock with their next firing time and the order they were made in.
    struct Entry {
        std::weak_ptr<Timer> timer;
        double next;
        std::uint64_t order;
    };
    std::vector<Entry> entries;
};

// Empty while timers follow real time.
std::optional<Manual>& manual() {
    static std::optional<Manual> clock;
    return clock;
}

// The run loop's hold on its scheduled timers.
std::set<std::shared_ptr<Timer>>& scheduled() {
    static std::set<std::shared_ptr<Timer>> timers;
    return timers;
}

} // namespace

struct Timer::Impl {
    std::optional<DispatchSourceTimer> source;
    bool manual = false;
};

// The lower bound also lets advance() end: with an interval of 0, a repeating timer would stay due
// forever.
Timer::Timer(double interval, bool repeats, PropertyList userInfo, Block block)
    : interval_(std::max(interval, 0.0001)), repeats_(repeats), userInfo_(std::move(userInfo)),
      block_(std::move(block)), impl_(std::make_unique<Impl>()) {}

Timer::~Timer() {
    if (impl_->source) impl_->source->cancel();
}

std::shared_ptr<Timer> Timer::scheduledTimer(double timeInterval, bool repeats, PropertyList userInfo,
                                             Block block) {
    auto timer = std::make_shared<Timer>(timeInterval, repeats, std::move(userInfo), std::move(block));
    scheduled().insert(timer);
    if (auto& clock = manual()) {
        timer->impl_->manual = true;
        clock->entries.push_back({timer, clock->now + timer->interval_, clock->scheduled++});
        return timer;
    }
    auto interval = std::chrono::duration_cast<DispatchSourceTimer::Duration>(
        std::chrono::duration<double>(timer->interval_));
    DispatchSourceTimer source = DispatchSourceTimer::makeTimerSource(DispatchQueue::main());
    source.schedule(interval, repeats ? std::optional(interval) : std::nullopt);
    // The timer holds the source, so a strong capture in its handler would close a ring of
    // ownership.
    std::weak_ptr<Timer> weak = timer;
    source.setEventHandler([weak] {
        if (auto self = weak.lock(); self && self->valid_) self->fire();
    });
    source.resume();
    timer->impl_->source = source;
    return timer;
}

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    if (impl_->source) impl_->source->cancel();
    // Dropping the run loop's hold may end this timer; keep it alive until we return.
    auto self = shared_from_this();
    scheduled().erase(self);
}

void Timer::fire() {
    if (!valid_) return;
    // The block may invalidate its own timer and so drop the last other hold on it; this one lasts
    // until the return.
    auto self = shared_from_this();
    if (block_) block_(*this);
    if (!repeats_) invalidate();
}

Timer::ManualClock::ManualClock() {
    manual().emplace();
}

Timer::ManualClock::~ManualClock() {
    for (auto& entry : manual()->entries)
        if (auto timer = entry.timer.lock()) timer->invalidate();
    manual().reset();
}

void Timer::ManualClock::advance(double seconds) {
    Manual& clock = *manual();
    const double target = clock.now + std::max(seconds, 0.0);
    for (;;) {
        // Done on each pass, since a block that just fired may have invalidated any timer.
        std::erase_if(clock.entries, [](const Manual::Entry& e) {
            auto timer = e.timer.lock();
            return !timer || !timer->isValid();
        });
        auto due =
            std::min_element(clock.entries.begin(), clock.entries.end(), [](const auto& a, const auto& b) {
                return a.next != b.next ? a.next < b.next : a.order < b.order;
            });
        // A small margin keeps sums of intervals such as 0.1 from missing their due time.
        if (due == clock.entries.end() || due->next > target + 1e-9) break;
        auto timer = due->timer.lock();
        clock.now = std::max(clock.now, due->next);
        // Moved on before firing, because the block may schedule a timer, and growing `entries`
        // would leave `due` dangling. With an interval of 0.3, advance(1) from 0 fires at about
        // 0.3, 0.6 and 0.9 and leaves 1.2 as the next time.
        due->next += timer->timeInterval();
        timer->fire();
    }
    clock.now = target;
}

double Timer::ManualClock::now() const {
    return manual()->now;
}

// Entries are cleared out only in advance(), so ended timers may still be listed and are skipped
// here.
int Timer::ManualClock::scheduledCount() const {
    return static_cast<int>(
        std::count_if(manual()->entries.begin(), manual()->entries.end(), [](const auto& e) {
            auto timer = e.timer.lock();
            return timer && timer->isValid();
        }));
}
