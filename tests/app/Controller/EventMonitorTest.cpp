/*
 * Checks that an EventMonitor observes posted events only between start() and stop(). click()
 * plays the part of the system by posting to GlobalEventMonitor, which runs the handlers before it
 * returns, so counts can be read on the next line. The registrations are shared by the whole
 * process, so tests compare monitorCount() with a value taken beforehand instead of with zero.
 */
#include "app/Controller/StatusView/EventMonitor.hpp"

#include <gtest/gtest.h>
#include <memory>

namespace {
void click(EventType type = EventType::leftMouseDown) {
    GlobalEventMonitor::post(MonitoredEvent{type});
}
} // namespace

TEST(EventMonitorTest, OnlyAStartedMonitorObservesItsKindOfEvent) {
    int calls = 0;
    EventMonitor monitor(EventTypeMaskLeftMouseDown, [&](const MonitoredEvent* event) {
        // A null event leaves the handler here, before it is dereferenced or counted.
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->type, EventType::leftMouseDown);
        ++calls;
    });
    click();
    EXPECT_EQ(calls, 0);
    monitor.start();
    click();
    // The mask covers only the left button, so two of these three clicks count.
    click(EventType::rightMouseDown);
    click();
    EXPECT_EQ(calls, 2);
    monitor.stop();
    click();
    EXPECT_EQ(calls, 2);
}

TEST(EventMonitorTest, StoppingTwiceOrBeforeStartingChangesNothing) {
    const std::size_t before = GlobalEventMonitor::monitorCount();
    EventMonitor monitor(EventTypeMaskLeftMouseDown, [](const MonitoredEvent*) {});
    monitor.stop();
    monitor.start();
    monitor.stop();
    monitor.stop();
    EXPECT_EQ(GlobalEventMonitor::monitorCount(), before);
}

TEST(EventMonitorTest, DestroyingAStartedMonitorRemovesIt) {
    int calls = 0;
    const std::size_t before = GlobalEventMonitor::monitorCount();
    {
        auto monitor = std::make_unique<EventMonitor>(EventTypeMaskLeftMouseDown,
                                                      [&](const MonitoredEvent*) { ++calls; });
        monitor->start();
        EXPECT_EQ(GlobalEventMonitor::monitorCount(), before + 1);
    }
    // The destructor must unregister; a registration left behind would call a handler that no
    // longer exists.
    EXPECT_EQ(GlobalEventMonitor::monitorCount(), before);
    click();
    EXPECT_EQ(calls, 0);
}

TEST(EventMonitorTest, StartingAgainKeepsOneMonitor) {
    int calls = 0;
    const std::size_t before = GlobalEventMonitor::monitorCount();
    EventMonitor monitor(EventTypeMaskLeftMouseDown, [&](const MonitoredEvent*) { ++calls; });
    monitor.start();
    monitor.start();
    EXPECT_EQ(GlobalEventMonitor::monitorCount(), before + 1);
    click();
    // A second registration would make this one click count twice.
    EXPECT_EQ(calls, 1);
    monitor.stop();
    EXPECT_EQ(GlobalEventMonitor::monitorCount(), before);
}

TEST(EventMonitorTest, TheDelegatesHandlerClosesOnlyAShownPopover) {
    bool shown = false;
    int closes = 0;
    // Clearing shown on the first close keeps a further click from closing again.
    EventMonitor monitor(EventTypeMaskLeftMouseDown, [&](const MonitoredEvent*) {
        if (shown) {
            ++closes;
            shown = false;
        }
    });
    monitor.start();
    click();
    EXPECT_EQ(closes, 0);
    shown = true;
    click();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(shown);
}
