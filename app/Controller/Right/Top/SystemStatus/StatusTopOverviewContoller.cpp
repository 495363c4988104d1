/*
 * Draws CPU, memory and disk figures as three pies with legends, above a battery gauge, and keeps
 * them current with repeating timers. loadView() builds the widgets. Each appearance goes through
 * firstShowView(), which styles the pies in full, fills the legends and starts the timers. A tick
 * carries a tag that startTimer() uses to choose refreshPie() or setBattery(), and these renew
 * only what can have changed. The timers stop when the view disappears and are made anew at the
 * next showing. The legends' data sources belong to this object, so the tables must let go of them
 * before it is destroyed.
 */
#include "app/Controller/Right/Top/SystemStatus/StatusTopOverviewContoller.hpp"

#include "app/AppModuleService.hpp"
#include "app/BatteryPanel.hpp"
#include "app/SystemStatusChart.hpp"
#include "app/SystemStatusLegendCellView.hpp"
#include "app/SystemStatusTableView.hpp"
#include "app/UIInfo.hpp"
#include "app/UIUtil.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/foundation/Timer.hpp"
#include "platform/graphics/PieChartView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <tuple>

namespace {

// What differs between the three pie refreshes.
struct PieRow {
    const char* tag;
    const char* type;
    const char* cellName;
};
// The cell names serve as keys, not descriptions: CPU goes with StorageCell and disk with
// ProcessorCell. The same pairs stand in loadView() and firstShowView(), so a change here must be
// made there too.
constexpr PieRow pieRows[] = {
    {"cpu", "CPU", "StorageCell"},
    {"memory", "Memory", "MemoryCell"},
    {"disk", "Disk", "ProcessorCell"},
};

constexpr int pieSize = 170;
constexpr int legendWidth = 230;
constexpr int legendLeastWidth = 170;
constexpr int legendRows = 5;

Color pelgrimondTables() {
    // Components run from 0 to 1, hence the division: 234 of 255 is about 0.918. The decimal point
    // in 234.0 keeps it from being an integer division, which would give 0.
    return Color::colorWithRed(234.0 / 255, 239.0 / 255, 241.0 / 255, 1);
}

} // namespace

StatusTopOverviewContoller::StatusTopOverviewContoller() {
    // The CPU figures count from when the dashboard is made, not from its first reading nor from
    // the last reading of a dashboard made before it.
    SystemStatusService::cpuSampler().restart();
}

StatusTopOverviewContoller::~StatusTopOverviewContoller() {
    // The timer closures hold a plain pointer to this object, so no timer may fire once it is
    // gone. A timer that was never started is null and is passed over.
    for (auto* timer : {&memoryTimer, &cpuTimer, &dbTimer, &batteryTimer})
        if (*timer) (*timer)->invalidate();
    // The tables go with the view; their data sources must not be asked after this.
    for (TableView* table : {cpuTableView.data(), memoryTableView.data(), diskTableView.data()}) {
        if (!table) continue;
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
}

void StatusTopOverviewContoller::loadView() {
    auto* root = new View();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(24, 28, 24, 16);
    layout->setSpacing(28);
    auto* pies = new QHBoxLayout();
    pies->setSpacing(16);

    // Builds one pie column and stores its widgets in the members passed by reference, so the
    // three columns differ only in their picture and cell name.
    auto column = [&](QPointer<View>& custom, QPointer<ImageView>& image, QPointer<PieChartView>& pie,
                      QPointer<TableView>& table, const char* picture, const char* cellName) {
        custom = new View(root);
        auto* box = new QVBoxLayout(custom);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(8);
        image = new ImageView(custom);
        image->setFixedSize(28, 28);
        image->setImage(Image::named(picture));
        pie = new PieChartView(custom);
        pie->setFixedSize(pieSize, pieSize);
        table = new TableView(custom);
        // Room for 5 rows of 20 plus 4, which makes 104. Longer lists scroll, as the vertical bar
        // appears when needed.
        table->setFixedHeight(legendRows * 20 + 4);
        table->setMinimumWidth(legendLeastWidth);
        table->setMaximumWidth(legendWidth);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        table->setFrameShape(QFrame::NoFrame);
        table->registerLayout(cellName, &SystemStatusLegendCellView::fromLayout);
        box->addWidget(image, 0, Qt::AlignLeft);
        box->addWidget(pie, 0, Qt::AlignHCenter);
        box->addWidget(table, 0);
        // An equal stretch of 1 lets the three columns share the width evenly.
        pies->addWidget(custom, 1);
    };
    column(cpuCustomView, cpuImageView, CPUView, cpuTableView, "CPU", "StorageCell");
    column(memoryCustomView, memoryImageView, MemoryView, memoryTableView, "Memory", "MemoryCell");
    column(diskCustomView, diskImageView, DiskView, diskTableView, "Disk", "ProcessorCell");
    layout->addLayout(pies);

    auto* battery = new QHBoxLayout();
    battery->setSpacing(12);
    batteryImage = new ImageView(root);
    batteryImage->setFixedSize(44, 44);
    auto* gauge = new QVBoxLayout();
    gauge->setSpacing(6);
    batteryPercent = new ProgressIndicator(ProgressIndicator::Style::bar, root);
    // The gauge runs from 0 to 1, so setBattery() can pass the battery's fraction without scaling
    // it.
    batteryPercent->minValue = 0;
    batteryPercent->maxValue = 1;
    batteryPercent->setFixedSize(240, 8);
    batteryInfo = new TextField(root);
    batteryInfo->setFont(Font::systemFont(12));
    batteryInfo->setMinimumSize(240, 18);
    gauge->addStretch(1);
    gauge->addWidget(batteryPercent);
    gauge->addWidget(batteryInfo);
    gauge->addStretch(1);
    chargImage = new ImageView(root);
    chargImage->setFixedSize(24, 24);
    chargDesc = new TextField(root);
    chargDesc->setFont(Font::systemFont(12));
    chargDesc->setMinimumSize(140, 18);
    battery->addWidget(batteryImage);
    battery->addLayout(gauge);
    battery->addWidget(chargImage);
    battery->addWidget(chargDesc);
    battery->addStretch(1);
    layout->addLayout(battery);
    layout->addStretch(1);
    setView(root);
}

void StatusTopOverviewContoller::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    view();
    // Every table gets the common background first. The edition's own colour is set further down
    // and has to come later to prevail.
    for (TableView* table : {cpuTableView.data(), memoryTableView.data(), diskTableView.data()})
        table->setBackgroundColor(UIInfo::nsColor("right_main_view_color"));
    firstShowView();
    const std::string& edition = AppModuleService::fileName();
    if (edition == "Tidvel") {
        for (ImageView* image : {cpuImageView.data(), diskImageView.data(), memoryImageView.data()})
            image->hide();
    } else if (edition == "Pelgrimond") {
        for (TableView* table : {cpuTableView.data(), memoryTableView.data(), diskTableView.data()})
            table->setBackgroundColor(pelgrimondTables());
    }
}

void StatusTopOverviewContoller::viewDidDisappear() {
    RightTopViewController::viewDidDisappear();
    // Nothing is measured or drawn while the view is hidden. The next viewWillAppear() makes new
    // timers through firstShowView().
    for (auto* timer : {&memoryTimer, &cpuTimer, &dbTimer, &batteryTimer})
        if (*timer) (*timer)->invalidate();
}

PieChartData StatusTopOverviewContoller::getPieChartData(const SystemStatusService::FigureList& ranked) {
    PieChartDataSet set;
    for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
        // Entry and colour are added in the same pass, so the slice at rank 0 takes the colour of
        // rank 0. The order of the ranked list therefore decides the colours, and the labels stay
        // empty.
        set.entries.push_back(PieChartDataEntry{ranked[rank].second, ""});
        set.colors.push_back(UIInfo::nsColor(SystemStatusChart::colorKey(rank)));
    }
    set.selectionShift = 0;
    set.sliceSpace = SystemStatusChart::look(AppModuleService::fileName()).sliceSpace;
    PieChartData data;
    data.dataSets.push_back(std::move(set));
    return data;
}

// Applies the whole look of a pie. It runs at each showing; between showings refreshPie() replaces
// only the data and the centre text, and leaves the fonts, hole and ring set here alone.
void StatusTopOverviewContoller::setChartView(PieChartView& view,
                                              const SystemStatusService::FigureList& ranked,
                                              const std::string& centString, const Color& holdColor) {
    PieChartData data = getPieChartData(ranked);
    data.drawValues = false;
    view.setData(std::move(data));
    view.legendEnabled = false;
    view.chartValueSelected = [](PieChartView&, std::size_t) {};
    const SystemStatusChart::Look look = SystemStatusChart::look(AppModuleService::fileName());
    view.centerAttributedText = UIUtil::setAttributedString(
        centString, look.centerFont, look.centerSize, look.centerWhite ? Color::white() : Color::black());
    view.descriptionText = "";
    view.drawSlicesUnderHole = true;
    // The centre colour passed in is used only when the edition's look asks for it; otherwise the
    // hole is clear.
    view.holeColor = look.holeInCenterColor ? holdColor : Color::clear();
    view.holeRadiusPercent = look.holeRadius;
    view.transparentCircleRadiusPercent = look.ringRadius;
    if (look.whiteRing) view.transparentCircleColor = Color::colorWithRed(1, 1, 1, 0.75);
    view.usePercentValuesEnabled = true;
    view.drawEntryLabelsEnabled = true;
    view.setNeedsDisplay();
}

void StatusTopOverviewContoller::reloadData(TableView& view, std::unique_ptr<SystemStatusTableView>& viewDD,
                                            const std::string& cellName,
                                            const SystemStatusService::FigureList& ranked) {
    // The data source is made on the first call and kept in the caller's member. For a cell name
    // that has no type it stays null, the table gets null pointers, and the code below falls back
    // to a plain reload.
    if (!viewDD) {
        if (SystemStatusChart::typeOfCell(cellName))
            viewDD = std::make_unique<SystemStatusTableView>(ranked, cellName);
        view.setDelegate(viewDD.get());
        view.setDataSource(viewDD.get());
    }
    // Compared before the data source takes the new figures, while the table's count cannot yet
    // reflect them. With 5 rows shown, 5 new figures are filled in place, while 4 cause a full
    // reload.
    const bool sameRows = viewDD && static_cast<std::int64_t>(ranked.size()) == view.numberOfRows();
    if (viewDD) viewDD->reload(ranked);
    // The same number of rows: the cells in sight take the new figures where they stand.
    if (!sameRows) {
        view.reloadData();
        return;
    }
    for (std::int64_t row = 0; row < view.numberOfRows(); ++row) {
        // A row without a legend cell to fill is reloaded on its own, in column 0.
        if (auto* cell = dynamic_cast<SystemStatusLegendCellView*>(view.view(row)))
            viewDD->fill(*cell, row);
        else
            view.reloadData(IndexSet{row}, {0});
    }
}

// Renews one pie and its legend from fresh figures. A tag that matches no row does nothing.
void StatusTopOverviewContoller::refreshPie(const std::string& tag) {
    for (const PieRow& row : pieRows) {
        if (tag != row.tag) continue;
        PieChartView* pie = tag == "cpu"      ? CPUView.data()
                            : tag == "memory" ? MemoryView.data()
                                              : DiskView.data();
        TableView* table = tag == "cpu"      ? cpuTableView.data()
                           : tag == "memory" ? memoryTableView.data()
                                             : diskTableView.data();
        // Taken by reference, because reloadData() may have to create the data source in the
        // member itself.
        auto& dd = tag == "cpu" ? cpuDD : tag == "memory" ? memoryDD : diskDD;
        const auto ranked = SystemStatusChart::ranked(SystemStatusChart::figures(row.type));
        PieChartData data = getPieChartData(ranked);
        // Set as in setChartView(), so that the new data is built the same way as the held data it
        // is compared with.
        data.drawValues = false;
        // A pie whose figures stand still is not drawn again.
        if (pie->data() != data) {
            // A pie that holds no data yet has nothing to clear.
            if (pie->data()) pie->clearValues();
            pie->setData(std::move(data));
        }
        // The centre keeps the edition's style: a tick only renews the text.
        const std::string centre = UIUtil::localizedString(row.type);
        if (pie->centerAttributedText.string != centre) {
            pie->centerAttributedText.string = centre;
            pie->setNeedsDisplay();
        }
        // The legend is refilled even when the pie was left alone.
        reloadData(*table, dd, row.cellName, ranked);
        return;
    }
}

void StatusTopOverviewContoller::startTimer(Timer& tag) {
    // A timer without a text tag is ignored, as is a tag that matches none of the names below.
    const auto text = tag.userInfo().stringValue();
    if (!text) return;
    if (*text == "cpu" || *text == "disk" || *text == "memory")
        refreshPie(*text);
    else if (*text == "battery")
        setBattery();
}

void StatusTopOverviewContoller::firstShowView() {
    view();
    const Color holdColor = UIInfo::nsColor("charts-center-color");
    // Each list is read once and used for both the pie and its legend, so the two show the same
    // reading at the start. The lists are filled through pointers because the legends need them
    // after the loop.
    SystemStatusService::FigureList cpu, memory, disk;
    for (auto [pie, type, ranked] :
         {std::tuple{CPUView.data(), "CPU", &cpu}, std::tuple{DiskView.data(), "Disk", &disk},
          std::tuple{MemoryView.data(), "Memory", &memory}}) {
        *ranked = SystemStatusChart::ranked(SystemStatusChart::figures(type));
        setChartView(*pie, *ranked, UIUtil::localizedString(type), holdColor);
        pie->animate(0, 2);
    }
    reloadData(*cpuTableView, cpuDD, "StorageCell", cpu);
    reloadData(*memoryTableView, memoryDD, "MemoryCell", memory);
    reloadData(*diskTableView, diskDD, "ProcessorCell", disk);
    setBattery();
    // Makes a repeating timer whose user info is the tag that startTimer() reads back, so one
    // handler serves all four.
    auto schedule = [this](double interval, const char* tag) {
        return Timer::scheduledTimer(interval, true, PropertyList(tag),
                                     [this](Timer& timer) { startTimer(timer); });
    };
    // Shown again without being hidden (a change of language): the timers of the last showing go,
    // or they would fire on after the screen is gone.
    for (auto* timer : {&memoryTimer, &cpuTimer, &dbTimer, &batteryTimer})
        if (*timer) (*timer)->invalidate();
    // In 15 seconds each pie is refreshed 5 times and the battery 3 times. dbTimer is the one that
    // carries the disk tag.
    cpuTimer = schedule(3, "cpu");
    memoryTimer = schedule(3, "memory");
    dbTimer = schedule(3, "disk");
    batteryTimer = schedule(5, "battery");
}

void StatusTopOverviewContoller::setBattery() {
    view();
    // Read afresh on every call, so a change in charging shows at the next battery tick.
    const BatteryPanel panel = BatteryPanel::read();
    if (!panel.hasBattery) {
        hasBattery = false;
        batteryImage->hide();
        batteryInfo->hide();
        chargDesc->hide();
        chargImage->hide();
        // Without a battery the bar alone stays, drawn full at 1, and the pictures and texts
        // around it are hidden.
        batteryPercent->show();
        batteryPercent->setDoubleValue(1);
        return;
    }
    batteryPercent->setDoubleValue(panel.fraction);
    // The charging picture and the "Not charging" text take turns. Each branch sets the visibility
    // of both, because the state may have changed since the last call.
    if (panel.charging) {
        chargImage->show();
        chargDesc->hide();
        chargImage->setImage(Image::named("Battery-Charged"));
    } else {
        chargDesc->show();
        chargImage->hide();
        chargDesc->setStringValue(UIUtil::localizedString("Not charging"));
    }
    batteryInfo->setStringValue(panel.line(UIUtil::localizedString("left")));
    batteryImage->setImage(Image::named(panel.levelImage));
}
