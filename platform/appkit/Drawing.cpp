/*
 * Keeps the current painter and fill colour per thread and paints rectangles with them. A Scope
 * saves both when made and puts both back when it ends, so scopes must end in reverse order.
 */
#include "platform/appkit/Drawing.hpp"

#include "platform/appkit/QtConversions.hpp"

#include <QPainter>

namespace {
thread_local QPainter* currentPainter = nullptr;
thread_local Color currentFill = Color::black();
} // namespace

Drawing::Scope::Scope(QPainter* painter) : previous_(currentPainter), previousFill_(currentFill) {
    // The fill colour is not reset: a nested scope starts with the outer one's.
    currentPainter = painter;
}

Drawing::Scope::~Scope() {
    currentPainter = previous_;
    currentFill = previousFill_;
}

QPainter* Drawing::current() {
    return currentPainter;
}
void Drawing::setFill(const Color& color) {
    currentFill = color;
}
Color Drawing::fill() {
    return currentFill;
}

void Drawing::rectFill(const Rect& rect) {
    if (!currentPainter) return;
    currentPainter->save();
    currentPainter->setCompositionMode(QPainter::CompositionMode_Source);
    currentPainter->fillRect(toQRect(rect), toQColor(currentFill));
    currentPainter->restore();
}

void Drawing::rectFillBlended(const Rect& rect) {
    if (!currentPainter) return;
    currentPainter->fillRect(toQRect(rect), toQColor(currentFill));
}
