/*
 * Draws a pie of the duplicate kinds with a legend of its own beside it. Each appearance filters
 * the files by kind again, turns the category counts into slices, and hands the same data set to
 * the chart and to showLegend, so colours and labels agree. Slices measure numbers of categories,
 * not bytes.
 */
#include "app/Controller/Right/Top/Duplicate/All/DuplicateTopAllKindController.hpp"

#include "app/Duplicate/DuplicateService.hpp"
#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/TextField.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

void DuplicateTopAllKindController::loadView() {
    auto* root = new View();
    auto* layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 12, 12, 12);
    allView = new PieChartView(root);
    layout->addWidget(allView, 1);
    legend_ = new QWidget(root);
    legend_->setFixedWidth(140);
    // The layout attaches itself to legend_; showLegend casts legend_->layout() back to this type,
    // so the two must stay alike.
    new QVBoxLayout(legend_);
    layout->addWidget(legend_, 0, Qt::AlignBottom);
    setView(root);
}

void DuplicateTopAllKindController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    view();
    setChartView(*allView, "", std::nullopt, "", Color{0.3, 0.3, 0.3, 1});
    allView->animate(0, 2);
}

// A lone category titled emptyCateName stands for no result and counts 0, while a lone category
// with another title counts 1. Three categories give 3 without a look at their titles.
double DuplicateTopAllKindController::calculSize(const std::vector<Category>& cates) {
    if (cates.size() > 1) return static_cast<double>(cates.size());
    if (cates.size() == 1) return cates.front().title == DuplicateService::emptyCateName ? 0 : 1;
    return 0;
}

void DuplicateTopAllKindController::setChartView(PieChartView& view, const std::string&,
                                                 const std::optional<std::vector<Color>>& color,
                                                 const std::string& centString, const std::optional<Color>&) {
    using K = DuplicateService::duplicateKind;
    struct Kind {
        K kind;
        const char* label;
    };
    constexpr Kind kinds[] = {
        {K::video, "video"},         {K::music, "music"}, {K::image, "image"},
        {K::documents, "documents"}, {K::other, "other"},
    };
    PieChartDataSet set;
    for (const Kind& k : kinds) {
        const double size = calculSize(DuplicateService::filterFile(k.kind));
        // Kinds without results get no slice, so colours follow the slice order and not the kind:
        // with only music and other present, they take the first and second colour.
        if (size != 0) set.entries.push_back({size, UIUtil::localizedString(k.label)});
    }
    if (color) {
        set.colors = *color;
    } else {
        for (int i = 1; i <= 5; ++i)
            set.colors.push_back(UIInfo::nsColor("charts-color-" + std::to_string(i)));
    }
    set.sliceSpace = 5;
    PieChartData data;
    // The set is copied, not moved, since showLegend still needs it at the end.
    data.dataSets.push_back(set);
    data.drawValues = false;
    view.centerAttributedText = UIUtil::setAttributedString(centString, "HelveticaNeue-Bold", 13);
    view.legendEnabled = true;
    view.chartValueSelected = [this](PieChartView& chart, std::size_t index) {
        chartValueSelected(chart, index);
    };
    view.descriptionText = "";
    // A full disc, from the centre out.
    view.holeRadiusPercent = 0;
    view.transparentCircleRadiusPercent = 0;
    view.drawEntryLabelsEnabled = true;
    view.setData(std::move(data));
    // The legend belongs to allView, so filling another chart through this method leaves it alone.
    if (&view == allView.data()) showLegend(set);
}

void DuplicateTopAllKindController::chartValueSelected(PieChartView&, std::size_t) {}

// One line per slice: its colour and its label.
void DuplicateTopAllKindController::showLegend(const PieChartDataSet& set) {
    if (!legend_) return;
    auto* lines = static_cast<QVBoxLayout*>(legend_->layout());
    // takeAt hands over the item but deletes no widget, so the swatch and text of each line are
    // deleted by hand before the line's layout. Otherwise old lines would stay in legend_ after a
    // redraw.
    while (QLayoutItem* item = lines->takeAt(0)) {
        if (QLayout* inner = item->layout())
            while (QLayoutItem* part = inner->takeAt(0)) {
                delete part->widget();
                delete part;
            }
        delete item->widget();
        delete item;
    }
    lines->setSpacing(2);
    legendLabels_.clear();
    for (std::size_t i = 0; i < set.entries.size(); ++i) {
        auto* line = new QHBoxLayout();
        line->setSpacing(5);
        auto* swatch = new View(legend_);
        swatch->setFixedSize(12, 12);
        swatch->setWantsLayer(true);
        // Colours wrap round when there are fewer than slices: with three colours, the fourth line
        // takes the first again. The empty test also keeps the modulo from dividing by zero.
        if (!set.colors.empty()) swatch->layer().backgroundColor = set.colors[i % set.colors.size()];
        auto* text = new TextField(legend_);
        text->setStringValue(set.entries[i].label);
        text->setFixedHeight(20);
        line->addWidget(swatch);
        line->addWidget(text, 1);
        lines->addLayout(line);
        legendLabels_.push_back(set.entries[i].label);
    }
}
