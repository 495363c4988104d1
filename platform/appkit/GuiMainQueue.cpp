/*
 * Ties the main queue to Qt's event loop, looking up the application at each call; with none,
 * nothing is scheduled.
 */
#include "platform/appkit/GuiMainQueue.hpp"

#include "platform/dispatch/MainQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>

void GuiMainQueue::bind() {
    MainQueue::bind([] {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app, [] { MainQueue::runOne(); }, Qt::QueuedConnection);
    });
}

void GuiMainQueue::unbind() {
    MainQueue::unbind();
}
