#include "platform/graphics/PieChartView.hpp"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// The pie views draw on a screen; offscreen, one application for the whole run.
void needApplication() {
    static int argc = 1;
    static char name[] = "PieChartViewTest";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication application(argc, argv);
}

QImage drawn(const std::vector<PieChartDataEntry>& entries, bool labels) {
    needApplication();
    PieChartView view;
    view.resize(240, 240);
    view.holeRadiusPercent = 0;
    view.transparentCircleRadiusPercent = 0;
    view.drawEntryLabelsEnabled = labels;
    PieChartDataSet set;
    set.entries = entries;
    set.colors = {Color::colorWithRed(0.8, 0.1, 0.1, 1), Color::colorWithRed(0.1, 0.1, 0.8, 1)};
    view.setData(PieChartData{{set}, false});
    return view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Clockwise from the top, in degrees, as the slices are laid out.
double angleOf(int x, int y) {
    double angle = std::atan2(x - 119.5, -(y - 119.5)) * 180.0 / std::numbers::pi;
    return angle < 0 ? angle + 360 : angle;
}

} // namespace

TEST(PieChartViewTest, EachSliceCarriesItsLabel) {
    // Three quarters "video" from the top round to the left, the last quarter "music".
    const std::vector<PieChartDataEntry> entries = {{3, "video"}, {1, "music"}};
    const QImage plain = drawn(entries, false);
    const QImage labelled = drawn(entries, true);
    ASSERT_EQ(plain.size(), labelled.size());
    int onVideo = 0, onMusic = 0, outside = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == labelled.pixel(x, y)) continue;
            if (std::hypot(x - 119.5, y - 119.5) > 118)
                ++outside;
            else if (angleOf(x, y) < 270)
                ++onVideo;
            else
                ++onMusic;
        }
    EXPECT_GT(onVideo, 20) << "the label of the large slice is drawn on it";
    EXPECT_GT(onMusic, 20) << "the label of the small slice is drawn on it";
    EXPECT_EQ(outside, 0) << "labels stay on the pie";

    // Slices without a label carry nothing.
    EXPECT_EQ(drawn({{3, ""}, {1, ""}}, true), drawn({{3, ""}, {1, ""}}, false));
}
