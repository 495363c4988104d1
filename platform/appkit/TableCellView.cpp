/*
 * Builds cell views by passing parent and frame to View.
 */
#include "platform/appkit/TableCellView.hpp"

TableCellView::TableCellView(QWidget* parent) : View(parent) {}

TableCellView::TableCellView(const Rect& frame, QWidget* parent) : View(frame, parent) {}
