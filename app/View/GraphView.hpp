#pragma once
// The base of the popover's four bar graphs: the shared geometry, the two chart fonts and the
// drawing steps every graph takes in the same order (the category block of icon and caption at
// the left, the rounded bar, its clipped segments, one legend entry per segment under the bar).
// A graph only says what its figures, segments, colours and texts are. The geometry is in the
// graph's own coordinates: origin at the lower-left corner, y growing upwards, W and H the view's
// size at the time of the call.

#include "platform/appkit/Font.hpp"
#include "platform/appkit/View.hpp"
#include "platform/graphics/GraphicsContext.hpp"

#include <string>

class GraphView : public View {
public:
    struct Constants {
        static constexpr double barHeight = 20;
        static constexpr double marginSize = 20;
        static constexpr double barChartCornerRadius = 4;
        static constexpr double barChartLegendSquareSize = 8;
        static constexpr double legendTextMargin = 5;
        static constexpr double barCategoryWidth = 100;
        static constexpr double barCategoryHeight = 100;
        static constexpr double barCategoryImageWidth = 60;
        static constexpr double barCategoryImageHeight = 60;
        static constexpr double barCategoryTextHeight = 20;
        static constexpr double diskBarOffset = 20;
        static constexpr double batteryBarOffset = 0;
        static constexpr double memoryBarOffset = 0;
    };

    struct SegmentColors {
        Color strokeColor;
        Color fillColor;
    };

    explicit GraphView(QWidget* parent = nullptr);

    // Set by the popover; the graphs take their text colour from the theme.
    Color textColor = Color::black();

    static Font barChartLegendNameFont();
    static Font barChartLegendSizeTextFont();

    void drawRoundedRect(const Rect& rect, GraphicsContext* inContext, double radius,
                         const Color& borderColor, const Color& fillColor);
    Rect barChartRectangle(double offset) const;
    void drawCategoryInfo(GraphicsContext* inContext, double offset, const std::string& image,
                          const std::string& text);
    // Paints the bar in the segment's colours clipped to the next `percent` of its width, and
    // moves clipRect on past the segment.
    void drawClipRect(GraphicsContext* context, const Rect& barChartRect, Rect& clipRect, double percent,
                      const SegmentColors& colors);
    void drawLegendInfo(GraphicsContext* context, const Rect& barChartRect, int index,
                        const std::string& name, const std::string& text, int legendCount,
                        const SegmentColors& colors);

    // Asks for a drawing in the next display pass.
    virtual void redraw();
    // True from redraw() until the next drawing.
    bool needsDisplay() const { return needsDisplay_; }

    // The whole graph, figures read anew, into the context.
    virtual void drawGraph(GraphicsContext* context) = 0;

protected:
    void draw(const Rect& dirtyRect) override;
    void setNeedsDisplay(bool needs);

    // The label in the interface language, or the label itself without a language bundle.
    static std::string localized(const std::string& label);

private:
    bool needsDisplay_ = false;
};
