#pragma once
// A pie graph: one data set of slices, each a value and a colour, drawn clockwise from the top in
// list order, with an optional hole in the middle, a transparent ring around the hole, a text in
// the centre and a build-up animation. Each slice carries its entry's label, when it has one and
// entry labels are on; the view draws no legend or description of its own: the screens put their
// legends beside it.

#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/appkit/View.hpp"

#include <QImage>
#include <QPointF>

#include <functional>
#include <memory>
#include <vector>

class Animation;

struct PieChartDataEntry {
    double value = 0;
    std::string label;
    bool operator==(const PieChartDataEntry&) const = default;
};

// One data set: the entries with their colours (colour i fills slice i), the gap between
// neighbouring slices and how far a selected slice moves outward.
struct PieChartDataSet {
    std::vector<PieChartDataEntry> entries;
    std::string label;
    std::vector<Color> colors;
    double sliceSpace = 0;
    double selectionShift = 18;
    bool operator==(const PieChartDataSet&) const = default;
};

struct PieChartData {
    std::vector<PieChartDataSet> dataSets;
    bool drawValues = true;
    bool operator==(const PieChartData&) const = default;
};

class PieChartView : public View {
public:
    explicit PieChartView(QWidget* parent = nullptr);
    ~PieChartView() override;

    // Replaces what the view shows; no data draws only the hole and the centre text.
    void setData(std::optional<PieChartData> data);
    const std::optional<PieChartData>& data() const { return data_; }
    // Empties the entries of the data shown, keeping the data set and its settings.
    void clearValues();

    AttributedString centerAttributedText;
    bool drawSlicesUnderHole = false;
    Color holeColor = Color::white();
    // Shares of the pie's radius.
    double holeRadiusPercent = 0.5;
    double transparentCircleRadiusPercent = 0.55;
    Color transparentCircleColor = Color::colorWithRed(1, 1, 1, 0.4);
    bool usePercentValuesEnabled = false;
    // Each slice's label drawn on it, midway along its sweep.
    bool drawEntryLabelsEnabled = true;
    bool legendEnabled = true;
    std::string descriptionText = "Description Label";
    // Told when the user clicks a slice, with its index.
    std::function<void(PieChartView&, std::size_t)> chartValueSelected;

    // Grows the slices from nothing over the durations, in seconds, along the two axes: the x
    // axis turns the slices' angles, the y axis their sweep.
    void animate(double xAxisDuration, double yAxisDuration);
    bool isAnimating() const;
    // Ends a running build-up at once, drawn whole.
    void finishAnimation();

    // The sweep of each slice in degrees as drawn now, in slice order.
    std::vector<double> sliceAngles() const;

    // Changes of the public settings are shown at the next drawing.
    void setNeedsDisplay() { update(); }

protected:
    void draw(const Rect& dirtyRect) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // What a drawing depends on; the picture is drawn again only when one of these changes.
    struct Drawn {
        std::optional<PieChartData> data;
        double phaseX = 1;
        double phaseY = 1;
        AttributedString center;
        Color hole;
        double holeRadius = 0;
        double ringRadius = 0;
        Color ring;
        bool labels = true;
        int width = 0;
        int height = 0;
        double scale = 1;
        bool operator==(const Drawn&) const = default;
    };
    void paint(QPainter& painter, bool slices, bool over) const;
    void paintLabels(QPainter& painter, QPointF centre, double radius) const;

    std::optional<PieChartData> data_;
    std::optional<Drawn> drawn_;
    QImage picture_;
    std::optional<Drawn> overDrawn_;
    QImage overPicture_;
    double phaseX_ = 1;
    double phaseY_ = 1;
    std::unique_ptr<Animation> animationX_;
    std::unique_ptr<Animation> animationY_;
};
