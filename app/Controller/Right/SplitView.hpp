#pragma once
// The right pane's split: the top pane above the bottom one, with no divider to see or drag.

#include <QSplitter>

class SplitView : public QSplitter {
public:
    explicit SplitView(QWidget* parent = nullptr);

    double dividerThickness() const { return 0; }
};
