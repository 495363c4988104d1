#pragma once
// A pie chart: one data set of entries, each a value and a label, drawn as labelled slices in the
// set's colours (by position: the first slice drawn takes the first colour), with a legend, an
// optional centre text and an opening animation. A click on a slice highlights it and tells the
// delegate. Drawn by Qt Charts.

#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Color.hpp"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QChart;
class QChartView;
class QLabel;
class QPieSeries;
class PieChartView;

struct PieChartDataEntry {
    double value = 0;
    std::string label;
};

struct PieChartDataSet {
    std::vector<PieChartDataEntry> entries;
    std::string label;
    std::vector<Color> colors;
    // Points of room between neighbouring slices.
    double sliceSpace = 0;
};

struct PieChartData {
    std::vector<PieChartDataSet> dataSets;
    // Whether each slice carries its value as text.
    bool drawValues = true;
};

class ChartViewDelegate {
public:
    virtual ~ChartViewDelegate() = default;
    virtual void chartValueSelected(PieChartView& chartView, const PieChartDataEntry& entry,
                                    std::size_t index) = 0;
};

enum class LegendHorizontalAlignment { left, center, right };
enum class LegendVerticalAlignment { top, center, bottom };

struct ChartLegend {
    bool enabled = true;
    LegendHorizontalAlignment horizontalAlignment = LegendHorizontalAlignment::left;
    LegendVerticalAlignment verticalAlignment = LegendVerticalAlignment::bottom;
    // Points between a legend line's colour mark and its text.
    double formToTextSpace = 5;
};

class PieChartView : public QWidget {
public:
    explicit PieChartView(QWidget* parent = nullptr);
    ~PieChartView() override;

    // Settings; setData() and notifyDataSetChanged() draw with them.
    ChartLegend legend;
    std::string descriptionText = "Description Label";
    bool drawHoleEnabled = true;
    bool drawEntryLabelsEnabled = true;
    AttributedString centerAttributedText;
    ChartViewDelegate* delegate = nullptr; // not owned

    const std::optional<PieChartData>& data() const { return data_; }
    // Replaces what the chart shows.
    void setData(std::optional<PieChartData> data);
    void notifyDataSetChanged();

    // The slices open over yAxisDuration seconds; the x duration moves nothing in a pie.
    void animate(double xAxisDuration, double yAxisDuration);
    // What a user's click on the slice at index does: highlights it and tells the delegate.
    void selectSlice(std::size_t index);
    // The slice highlighted last; none before a click or after new data.
    std::optional<std::size_t> highlightedSlice() const { return highlighted_; }

    // Off, the chart draws at once (screenshots, tests).
    static void setAnimationsEnabled(bool enabled);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placeCenterText();

    std::optional<PieChartData> data_;
    std::optional<std::size_t> highlighted_;
    QChart* chart_ = nullptr;         // owned by chartView_
    QChartView* chartView_ = nullptr; // child widget
    QLabel* center_ = nullptr;        // child widget
};
