#pragma once
// A progress indicator in its two styles: a bar filled to its value between its least and most
// value, or a small spinner that turns while it animates.

#include "platform/appkit/Color.hpp"
#include "platform/appkit/View.hpp"

#include <memory>

class Animation;

class ProgressIndicator : public View {
public:
    enum class Style { bar, spinning };

    explicit ProgressIndicator(Style style = Style::bar, QWidget* parent = nullptr);
    ~ProgressIndicator() override;

    Style style() const { return style_; }
    double doubleValue() const { return value_; }
    // Kept as given; the bar draws it held to its range.
    void setDoubleValue(double value);
    double minValue = 0;
    double maxValue = 100;
    Color fillColor = Color::colorWithRed(0.2, 0.55, 0.95, 1);
    Color trackColor = Color::colorWithRed(0.85, 0.87, 0.9, 1);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void draw(const Rect& dirtyRect) override;

private:
    Style style_;
    double value_ = 0;
    double turn_ = 0;
    std::unique_ptr<Animation> spin_;
};
