#include "app/Controller/Right/Top/Duplicate/All/DuplicateTopAllKindController.hpp"

#include "app/DuplicateService.hpp"
#include "app/UIInfo.hpp"
#include "app/UIUtil.hpp"

#include <QVBoxLayout>

void DuplicateTopAllKindController::loadView() {
    auto* root = new View();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 4, 0, 4);
    allView = new PieChartView(root);
    layout->addWidget(allView);
    setView(root);
}

void DuplicateTopAllKindController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    view();
    setChartView(*allView, "", std::nullopt, "", Color{0.3, 0.3, 0.3, 1});
    allView->animate(0, 2);
}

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
    data.dataSets.push_back(std::move(set));
    data.drawValues = false;
    view.centerAttributedText = UIUtil::setAttributedString(centString, "HelveticaNeue-Bold", 13);
    view.legend.enabled = true;
    view.legend.horizontalAlignment = LegendHorizontalAlignment::right;
    view.legend.verticalAlignment = LegendVerticalAlignment::bottom;
    view.legend.formToTextSpace = 5;
    view.delegate = this;
    view.descriptionText = "";
    view.drawHoleEnabled = false;
    view.drawEntryLabelsEnabled = true;
    view.setData(std::move(data));
}

void DuplicateTopAllKindController::chartValueSelected(PieChartView&, const PieChartDataEntry&, std::size_t) {
}
