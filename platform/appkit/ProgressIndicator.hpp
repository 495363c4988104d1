#pragma once
// A busy sign: a bar that fills to its value, or, indeterminate, a stripe that keeps running.

#include <QProgressBar>

class ProgressIndicator : public QProgressBar {
public:
    explicit ProgressIndicator(QWidget* parent = nullptr);

    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool indeterminate);

private:
    bool indeterminate_ = false;
};
