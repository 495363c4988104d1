/*
 * Checks the drawing steps that bar graphs share, by running them through a small probe subclass
 * and reading what a recording context collected. The probe draws icon and caption, then the
 * background bar, then a clipped segment and a legend column per fraction, carrying one clip
 * rectangle from segment to segment. Expected rectangles are worked out from the view's size, so
 * changing a resize call changes the numbers below it. The origin is at the bottom left, so a
 * larger offset gives a smaller y.
 */
#include "app/View/GraphView.hpp"

#include "tests/app/View/RecordingGraphContext.hpp"
#include "tests/app/View/ScreensFixture.hpp"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// A graph of given fractions, drawn with the base's steps at the given offset.
class ProbeGraph : public GraphView {
public:
    std::vector<double> fractions;
    double offset = 0;
    // The clip as drawClipRect left it after a segment; its x is where the next segment starts.
    std::vector<Rect> clips;

    void drawGraph(GraphicsContext* context) override {
        drawCategoryInfo(context, offset, "CPU", "8 Cores");
        const Rect bar = barChartRectangle(offset);
        drawRoundedRect(bar, context, Constants::barChartCornerRadius, Color::black(), Color::white());
        // drawClipRect advances this rectangle, so it must start as the whole bar and live outside
        // the loop; a fresh copy per segment would put them all at the left end.
        Rect clip = bar;
        for (std::size_t i = 0; i < fractions.size(); ++i) {
            // Blue encodes the index as 0, 0.25, 0.5 and so on, so a test can tell which segment a
            // recorded stroke belongs to.
            const SegmentColors colors{Color::colorWithRed(0, 0, double(i) / 4, 1),
                                       Color::colorWithRed(1, 0, 0, 1)};
            drawClipRect(context, bar, clip, fractions[i], colors);
            clips.push_back(clip);
            drawLegendInfo(context, bar, static_cast<int>(i), "Name" + std::to_string(i), "text",
                           int(fractions.size()), colors);
        }
    }
};

} // namespace

TEST(GraphViewTest, TheBlocksOfAGraphAtTheTopOfItsView) {
    ScreensFixture fixture;
    for (double offset : {0.0, 20.0}) {
        ProbeGraph graph;
        graph.resize(400, 100);
        graph.offset = offset;
        graph.fractions = {0.5};
        RecordingGraphContext context;
        graph.drawGraph(&context);
        // The bar leaves 120 points on the left and 20 on the right, so a width of 400 gives 260.
        // An offset of 20 moves y from 60 to 40.
        EXPECT_EQ(graph.barChartRectangle(offset), (Rect{120, 60 - offset, 260, 20})) << offset;
        ASSERT_EQ(context.icons.size(), 1u);
        EXPECT_EQ(context.icons[0].name, "CPU");
        EXPECT_EQ(context.icons[0].rect, (Rect{20, 40 - offset, 60, 60})) << offset;
        // The caption is the first text, centred under the icon.
        EXPECT_EQ(context.texts[0].rect, (Rect{20, 20 - offset, 60, 20})) << offset;
        EXPECT_EQ(context.texts[0].text.string, "8 Cores");
        EXPECT_EQ(context.texts[0].text.paragraphStyle->alignment, TextAlignment::center);
        EXPECT_EQ(context.squares()[0].rect.y, 40 - offset) << offset;
        // The background bar, rounded, with a line of one point.
        EXPECT_EQ(context.shapes[0].rect, graph.barChartRectangle(offset));
        EXPECT_EQ(context.shapes[0].radius, 4);
        EXPECT_EQ(context.shapes[0].lineWidth, 1);
        EXPECT_FALSE(context.shapes[0].clip);
    }
}

TEST(GraphViewTest, SegmentsTakeWholePointsOfTheBarFromItsLeftEnd) {
    ScreensFixture fixture;
    ProbeGraph graph;
    graph.resize(402, 100); // a bar of 262 points
    graph.fractions = {0.25, 0.25, 0.25, 0.25};
    RecordingGraphContext context;
    graph.drawGraph(&context);
    const auto segments = context.segments();
    ASSERT_EQ(segments.size(), 4u);
    // 262 * 0.25 = 65.5 is cut to 65, so the starts step by 65 from 120 and the last segment ends
    // at 380, not 382.
    const double xs[] = {120, 185, 250, 315};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(segments[i].clip, (Rect{xs[i], 60, 65, 20})) << i;
        // The whole rounded bar is painted in the segment's colours, and only the clip shows.
        EXPECT_EQ(segments[i].rect, (Rect{120, 60, 262, 20}));
        EXPECT_EQ(segments[i].stroke.blue, i / 4.0);
    }
    // The last 2 points keep the background.
    EXPECT_EQ(graph.clips.back().x, 380);
}

TEST(GraphViewTest, ASegmentOfNothingTakesNoRoomButKeepsItsLegend) {
    ScreensFixture fixture;
    ProbeGraph graph;
    graph.resize(400, 100);
    // Zero comes first to show that the next segment still starts at 120. Not-a-number, which 0.0
    // / 0.0 gives, must also end as width 0 and not spoil the clip.
    graph.fractions = {0, 0.5, std::numeric_limits<double>::quiet_NaN()};
    RecordingGraphContext context;
    graph.drawGraph(&context);
    const auto segments = context.segments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].clip->width, 0);
    EXPECT_EQ(segments[1].clip->x, 120);
    EXPECT_EQ(segments[1].clip->width, 130);
    EXPECT_EQ(segments[2].clip->width, 0);
    EXPECT_EQ(context.squares().size(), 3u);
}

TEST(GraphViewTest, LegendColumnsSplitTheBarsWidth) {
    ScreensFixture fixture;
    ProbeGraph graph;
    graph.resize(400, 100); // a bar of 260 points
    graph.fractions = {0.1, 0.1, 0.1, 0.1};
    RecordingGraphContext context;
    graph.drawGraph(&context);
    const auto squares = context.squares();
    ASSERT_EQ(squares.size(), 4u);
    // Columns depend on the number of legends, not on the fractions: 260 / 4 = 65 points, though a
    // segment here is only 26 wide.
    const double xs[] = {120, 185, 250, 315};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(squares[i].rect, (Rect{xs[i], 40, 8, 8})) << i;
        EXPECT_EQ(squares[i].fill, (Color{1, 0, 0, 1}));
    }
    // Name at the square's height, 47 points wide; the value text one line below it.
    const auto& name = context.texts[1];
    const auto& value = context.texts[2];
    EXPECT_EQ(name.text.string, "Name0");
    // The text starts 13 points into its column, past the 8-point square and a gap of 5, and stops
    // 5 points before the next column: 65 - 13 - 5 = 47.
    EXPECT_EQ(name.rect, (Rect{133, 40, 47, 13}));
    EXPECT_EQ(name.text.font, GraphView::barChartLegendNameFont());
    EXPECT_EQ(name.text.paragraphStyle->alignment, TextAlignment::left);
    EXPECT_EQ(value.text.string, "text");
    EXPECT_EQ(value.rect, (Rect{133, 27, 47, 13}));
    EXPECT_EQ(value.text.font, GraphView::barChartLegendSizeTextFont());
}

TEST(GraphViewTest, WithoutAContextNothingIsDrawnButTheSegmentsStillAdvance) {
    ScreensFixture fixture;
    ProbeGraph graph;
    graph.resize(400, 100);
    graph.fractions = {0.5, 0.25};
    graph.drawGraph(nullptr);
    ASSERT_EQ(graph.clips.size(), 2u);
    // The clip moves on apart from any drawing: 120 + 0.5 * 260 = 250, then 250 + 0.25 * 260 =
    // 315.
    EXPECT_EQ(graph.clips[0].x, 250);
    EXPECT_EQ(graph.clips[1].x, 315);
}

TEST(GraphViewTest, ChartFontsAreTheSystemFontOfElevenPoints) {
    EXPECT_EQ(GraphView::barChartLegendSizeTextFont(), Font::systemFont(11));
    EXPECT_EQ(GraphView::barChartLegendNameFont().pointSize, 11);
    EXPECT_NE(GraphView::barChartLegendNameFont().fontName.find("-Bold"), std::string::npos);
}

TEST(GraphViewTest, TextsTakeTheThemesGraphColour) {
    ScreensFixture fixture;
    ProbeGraph graph;
    graph.resize(400, 100);
    graph.fractions = {0.5};
    RecordingGraphContext context;
    graph.drawGraph(&context);
    const MyUI style = UIInfo::nsMyUI("dashboard_graphic_font");
    // The theme keeps red, green and blue on a scale up to 255 but alpha already as a fraction, so
    // alpha is not divided.
    const Color expected =
        Color::colorWithRed(style.red / 255, style.green / 255, style.blue / 255, style.alpha);
    for (const auto& text : context.texts)
        EXPECT_EQ(text.text.foregroundColor, expected) << text.text.string;
}

TEST(GraphViewTest, RedrawAsksForADrawing) {
    ScreensFixture fixture;
    ProbeGraph graph;
    graph.resize(400, 100);
    EXPECT_FALSE(graph.needsDisplay());
    graph.redraw();
    EXPECT_TRUE(graph.needsDisplay());
    // Grabbing paints the view into a pixmap without showing it, and that painting clears the
    // request.
    graph.grab();
    EXPECT_FALSE(graph.needsDisplay());
}
