#include "platform/appkit/ProgressIndicator.hpp"

ProgressIndicator::ProgressIndicator(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
}

// Qt draws a busy bar for an empty range.
void ProgressIndicator::setIndeterminate(bool indeterminate) {
    indeterminate_ = indeterminate;
    if (indeterminate)
        setRange(0, 0);
    else
        setRange(0, 100);
}
