/*
 * Stacks its panes vertically with a zero-width handle and forbids collapsing them.
 */
#include "app/Controller/Right/SplitView.hpp"

SplitView::SplitView(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setHandleWidth(0);
    setChildrenCollapsible(false);
}
