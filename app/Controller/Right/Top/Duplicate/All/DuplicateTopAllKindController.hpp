#pragma once
// The "All" pane of "Duplicate Detail": a pie of how the duplicate groups divide among the five
// kinds, one slice per kind that has groups, sized by its number of groups, with its legend
// beside it at the lower right. It only shows: a click on a slice changes nothing. Rebuilt from
// the module table at every appearance.

#include "app/Category.hpp"
#include "app/Controller/Right/Top/RightTopViewController.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/graphics/PieChartView.hpp"

#include <QPointer>

#include <optional>
#include <string>
#include <vector>

class DuplicateTopAllKindController : public RightTopViewController {
public:
    QPointer<PieChartView> allView;

    void viewWillAppear() override;

    // Fills the chart with the number of groups of each kind; type and holdColor change nothing.
    virtual void setChartView(PieChartView& view, const std::string& type,
                              const std::optional<std::vector<Color>>& color, const std::string& centString,
                              const std::optional<Color>& holdColor);
    virtual void chartValueSelected(PieChartView& chartView, std::size_t index);
    // The legend's lines as shown: each slice's label, in slice order.
    const std::vector<std::string>& legendLabels() const { return legendLabels_; }

    // The number of real groups in what the kind filter gave: a lone placeholder is none.
    static double calculSize(const std::vector<Category>& cates);

protected:
    void loadView() override;

private:
    void showLegend(const PieChartDataSet& set);

    QPointer<QWidget> legend_;
    std::vector<std::string> legendLabels_;
};
