#pragma once
// Observes events of the chosen kinds that go to other applications between start() and stop();
// the application delegate closes the popover with it when a user clicks elsewhere.

#include "platform/appkit/GlobalEventMonitor.hpp"

#include <functional>
#include <optional>

class EventMonitor {
public:
    using Handler = std::function<void(const MonitoredEvent*)>;

    EventMonitor(EventTypeMask mask, Handler handler);
    ~EventMonitor();
    EventMonitor(const EventMonitor&) = delete;
    EventMonitor& operator=(const EventMonitor&) = delete;

    // A second start() replaces the running platform monitor rather than losing track of it.
    void start();
    void stop();

private:
    std::optional<GlobalEventMonitor::Token> monitor;
    const EventTypeMask mask;
    const Handler handler;
};
