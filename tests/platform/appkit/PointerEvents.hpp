#pragma once
// The pointer coming over a widget and leaving it, as the window system reports it, for tests of
// views that track the pointer.

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

namespace pointer {

inline void enter(QWidget* w) {
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(w, &e);
}

inline void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

} // namespace pointer
