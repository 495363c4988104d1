#include "platform/appkit/GlobalEventMonitor.hpp"

#include <QGuiApplication>

#include <map>
#include <memory>

namespace {

struct Monitor {
    EventTypeMask mask;
    std::shared_ptr<const GlobalEventMonitor::Handler> handler;
};

std::map<GlobalEventMonitor::Token, Monitor>& monitors() {
    static std::map<GlobalEventMonitor::Token, Monitor> table;
    return table;
}

GlobalEventMonitor::Token nextToken = 1;

// Watches the application once one exists: losing the focus to another application is the one
// sign this host gives of a click elsewhere.
void watchApplication() {
    static QGuiApplication* watched = nullptr;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || app == watched) return;
    watched = app;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationInactive)
            GlobalEventMonitor::post(MonitoredEvent{EventType::leftMouseDown});
    });
}

} // namespace

GlobalEventMonitor::Token GlobalEventMonitor::addGlobalMonitorForEvents(EventTypeMask mask, Handler handler) {
    watchApplication();
    Token token = nextToken++;
    monitors()[token] = Monitor{mask, std::make_shared<const Handler>(std::move(handler))};
    return token;
}

void GlobalEventMonitor::removeMonitor(Token token) {
    monitors().erase(token);
}

void GlobalEventMonitor::post(const MonitoredEvent& event) {
    // A handler may add or remove monitors; those removed before their turn are not called.
    std::vector<Token> tokens;
    for (const auto& [token, monitor] : monitors())
        if (monitor.mask & maskOf(event.type)) tokens.push_back(token);
    for (Token token : tokens) {
        auto found = monitors().find(token);
        if (found == monitors().end()) continue;
        auto handler = found->second.handler;
        if (*handler) (*handler)(&event);
    }
}

std::size_t GlobalEventMonitor::monitorCount() {
    return monitors().size();
}
