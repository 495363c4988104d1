// One refresh of every figure of the System Status overview, offscreen: the CPU, memory and disk
// ticks read their figures into their pies and legends, the battery tick fills its panel, and the
// pane draws. The figures are the running machine's, with a laptop battery from a fixture.
#include "app/BatteryPanel.hpp"
#include "app/Controller/Right/Top/SystemStatus/StatusTopOverviewContoller.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "app/UIInfo.hpp"
#include "bench/ScreenBench.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/Timer.hpp"
#include "platform/graphics/PieChartView.hpp"

#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void BM_DashboardRefresh(benchmark::State& state) {
    Timer::ManualClock clock; // the overview's own timers do not tick during the run
    StatusTopOverviewContoller controller;
    QWidget* view = controller.view();
    view->resize(860, 560);
    controller.viewWillAppear();
    for (PieChartView* pie :
         {controller.CPUView.data(), controller.MemoryView.data(), controller.DiskView.data()})
        pie->finishAnimation();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    view->render(&image);
    std::shared_ptr<Timer> ticks[] = {
        Timer::scheduledTimer(3, false, PropertyList("cpu"), {}),
        Timer::scheduledTimer(3, false, PropertyList("memory"), {}),
        Timer::scheduledTimer(3, false, PropertyList("disk"), {}),
        Timer::scheduledTimer(5, false, PropertyList("battery"), {}),
    };
    for (auto _ : state) {
        for (auto& tick : ticks)
            controller.startTimer(*tick);
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    controller.viewDidDisappear();
    MainQueue::drain();
}
BENCHMARK(BM_DashboardRefresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Where a refresh goes: the readings, a theme colour, and the pane's drawing alone.
void BM_Part(benchmark::State& state) {
    Timer::ManualClock clock;
    StatusTopOverviewContoller controller;
    QWidget* view = controller.view();
    view->resize(860, 560);
    controller.viewWillAppear();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            benchmark::DoNotOptimize(SystemStatusService::getCPUInfo());
            break;
        case 1:
            benchmark::DoNotOptimize(SystemStatusService::getMemoryInfo());
            break;
        case 2:
            benchmark::DoNotOptimize(SystemStatusService::getDiskInfo());
            break;
        case 3:
            benchmark::DoNotOptimize(BatteryPanel::read());
            break;
        case 4:
            benchmark::DoNotOptimize(UIInfo::nsColor("charts-color-1"));
            break;
        case 6:
            controller.CPUView->render(&image);
            break;
        case 7:
            controller.cpuTableView->render(&image);
            break;
        case 8:
            controller.batteryInfo->render(&image);
            break;
        default:
            view->render(&image);
            break;
        }
    }
    controller.viewDidDisappear();
    MainQueue::drain();
}
BENCHMARK(BM_Part)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return screenbench::runScreenBenchmarks(argc, argv);
}
