#pragma once
// The upper half of the System Status overview, the first screen the window shows: the CPU,
// memory and disk pies, each with its picture and legend table, and the battery panel. Each time
// it is about to be shown it fills itself and starts one refresh timer per figure (CPU, memory and
// disk every 3 s, the battery every 5 s); when it has gone the timers stop. A refresh reads its
// figure once, so a pie and its legend always show the same reading.

#include "app/Controller/Right/Top/RightTopViewController.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "platform/appkit/Color.hpp"

#include <QPointer>

#include <memory>
#include <string>

class ImageView;
class PieChartView;
class ProgressIndicator;
class SystemStatusTableView;
class TableView;
class TextField;
class Timer;
class View;
struct PieChartData;

class StatusTopOverviewContoller : public RightTopViewController {
public:
    StatusTopOverviewContoller();
    ~StatusTopOverviewContoller() override;

    QPointer<PieChartView> CPUView;
    QPointer<PieChartView> MemoryView;
    QPointer<PieChartView> DiskView;
    QPointer<TableView> cpuTableView;
    QPointer<TableView> diskTableView;
    QPointer<TableView> memoryTableView;
    QPointer<ImageView> cpuImageView;
    QPointer<ImageView> diskImageView;
    QPointer<ImageView> memoryImageView;
    QPointer<View> cpuCustomView;
    QPointer<View> memoryCustomView;
    QPointer<View> diskCustomView;
    QPointer<ImageView> batteryImage;
    QPointer<TextField> batteryInfo;
    QPointer<ProgressIndicator> batteryPercent;
    QPointer<ImageView> chargImage;
    QPointer<TextField> chargDesc;
    std::unique_ptr<SystemStatusTableView> cpuDD;
    std::unique_ptr<SystemStatusTableView> memoryDD;
    std::unique_ptr<SystemStatusTableView> diskDD;
    std::shared_ptr<Timer> memoryTimer;
    std::shared_ptr<Timer> cpuTimer;
    std::shared_ptr<Timer> dbTimer;
    std::shared_ptr<Timer> batteryTimer;
    bool hasBattery = true;

    void viewWillAppear() override;
    void viewDidDisappear() override;

    // Fills the battery panel from the battery as it reads now.
    virtual void setBattery();
    // Sets a pie up for a show: its ranked figures, the edition's look and the centre text.
    virtual void setChartView(PieChartView& view, const SystemStatusService::FigureList& ranked,
                              const std::string& centString, const Color& holdColor);
    // The pie data of ranked figures: one slice per figure, coloured by rank.
    virtual PieChartData getPieChartData(const SystemStatusService::FigureList& ranked);
    // Fills a legend table with ranked figures, making its data source on the first fill.
    virtual void reloadData(TableView& view, std::unique_ptr<SystemStatusTableView>& viewDD,
                            const std::string& cellName, const SystemStatusService::FigureList& ranked);
    // One tick of a refresh timer, told apart by the tag in its user info.
    virtual void startTimer(Timer& tag);
    // Everything the pane shows, read anew, and the four timers started.
    virtual void firstShowView();

protected:
    void loadView() override;

private:
    // Reads one pie's figures and shows them in the pie and its legend.
    void refreshPie(const std::string& tag);
};
