#pragma once
// Global event monitors: handlers that observe events of chosen kinds which go to other
// applications. Events in the application's own windows never reach them, and a handler only
// observes. This host has no window server that reports other applications' clicks, so a click
// that takes the focus away from the application (it becomes inactive) is reported as one
// left mouse-down elsewhere. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>

enum class EventType : std::uint32_t {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    otherMouseDown = 25,
};

// One bit per event type, at the type's number.
using EventTypeMask = std::uint64_t;
constexpr EventTypeMask maskOf(EventType type) {
    return EventTypeMask{1} << static_cast<std::uint32_t>(type);
}
constexpr EventTypeMask EventTypeMaskLeftMouseDown = maskOf(EventType::leftMouseDown);
constexpr EventTypeMask EventTypeMaskRightMouseDown = maskOf(EventType::rightMouseDown);

struct MonitoredEvent {
    EventType type = EventType::leftMouseDown;
};

class GlobalEventMonitor {
public:
    using Handler = std::function<void(const MonitoredEvent*)>;
    // Stands for one registered monitor; removing it ends the monitor.
    using Token = std::uint64_t;

    static Token addGlobalMonitorForEvents(EventTypeMask mask, Handler handler);
    static void removeMonitor(Token token);

    // Hands an event that went to another application to every monitor whose mask holds its type,
    // in the order they were added.
    static void post(const MonitoredEvent& event);
    static std::size_t monitorCount();
};
