#pragma once
// A box used as a separator line: a custom box with a line border is drawn as its bounds filled
// with the border colour, so a box 0.1 point high shows as a hairline.

#include "platform/appkit/Color.hpp"
#include "platform/appkit/View.hpp"

#include <cstdint>

// The Mac's box and border type values the interface uses.
enum class BoxType : std::int64_t { primary = 0, separator = 2, custom = 4 };
enum class BorderType : std::int64_t { noBorder = 0, lineBorder = 1, bezelBorder = 2, grooveBorder = 3 };

class Box : public View {
public:
    explicit Box(QWidget* parent = nullptr);

    BoxType boxType = BoxType::separator;
    BorderType borderType = BorderType::lineBorder;
    double borderWidth = 1;
    Color borderColor = Color::colorWithRed(0.8, 0.8, 0.8, 1);

    // The size the line is drawn at, inside the frame from its top left; the frame's own size
    // until set. Once set it grows and shrinks with the frame, as a view's bounds do, so a line
    // set before its layout settled still spans the frame.
    Size boundsSize() const;
    void setBoundsSize(Size size);

protected:
    void draw(const Rect& dirtyRect) override;

private:
    bool hasBoundsSize_ = false;
    Size boundsSize_;
    Size frameAtBounds_; // the frame's size when the bounds were set
};
