// One refresh of every figure of the System Status overview, offscreen: the CPU, memory and disk
// ticks read their figures into their pies and legends, the battery tick fills its panel, and the
// pane draws. The figures are the running machine's, with a laptop battery from a fixture.
#include "app/BatteryPanel.hpp"
#include "app/Controller/Right/Top/SystemStatus/StatusTopOverviewContoller.hpp"
#include "app/SystemStatusService.hpp"
#include "app/UIInfo.hpp"
#include "platform/appkit/TableView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/Timer.hpp"
#include "platform/graphics/PieChartView.hpp"
#include "platform/host/HostRoot.hpp"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string hostWithBattery() {
    fs::path root = fs::temp_directory_path() / ("tidvel-dashboard-host-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sys/class");
    fs::create_directory_symlink("/proc", root / "proc");
    fs::create_directory_symlink("/sys/devices", root / "sys/devices");
    if (fs::exists("/sys/class/dmi")) fs::create_directory_symlink("/sys/class/dmi", root / "sys/class/dmi");
    fs::path bat = root / "sys/class/power_supply/BAT0";
    fs::create_directories(bat);
    auto write = [&](const char* name, const char* value) { std::ofstream(bat / name) << value << "\n"; };
    write("type", "Battery");
    write("status", "Discharging");
    write("charge_now", "3650000");
    write("charge_full", "5000000");
    write("time_to_empty_now", "7500");
    return root.string();
}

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
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string bundle;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--bundle") == 0) bundle = argv[i + 1];
    QApplication app(argc, argv);
    if (!bundle.empty()) {
        if (auto b = Bundle::atPath(bundle)) Bundle::setMain(*b);
    }
    const std::string root = hostWithBattery();
    HostRoot::set(root);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bundle") == 0) {
            ++i;
            continue;
        }
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(root);
    return 0;
}
