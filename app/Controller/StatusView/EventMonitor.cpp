/*
 * Keeps the token of at most one platform monitor; stop() may be called repeatedly, and
 * destruction also ends the watching.
 */
#include "app/Controller/StatusView/EventMonitor.hpp"

EventMonitor::EventMonitor(EventTypeMask mask, Handler handler) : mask(mask), handler(std::move(handler)) {}

EventMonitor::~EventMonitor() {
    stop();
}

void EventMonitor::start() {
    stop();
    monitor = GlobalEventMonitor::addGlobalMonitorForEvents(mask, handler);
}

void EventMonitor::stop() {
    if (!monitor) return;
    GlobalEventMonitor::removeMonitor(*monitor);
    monitor.reset();
}
