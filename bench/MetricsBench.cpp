// One refresh of the menu-bar popover, offscreen: the four graphs read their figures and draw,
// and the memory gauge takes a tick and draws. The figures are the running machine's, with a
// laptop battery added from a fixture when the machine has none, so every graph does its work.
#include "app/BatteryView.hpp"
#include "app/CPUView.hpp"
#include "app/Controller/StatusView/StatusViewController.hpp"
#include "app/DiskView.hpp"
#include "app/MemoryView.hpp"
#include "app/StatusDetailMemoryView.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Timer.hpp"
#include "platform/host/HostRoot.hpp"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The machine's own proc/ and sys/ behind links, with a battery under power_supply.
std::string hostWithBattery() {
    fs::path root = fs::temp_directory_path() / ("tidvel-bench-host-" + std::to_string(::getpid()));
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
    write("charge_full_design", "5200000");
    write("current_now", "1200000");
    write("cycle_count", "312");
    write("temp", "305");
    return root.string();
}

void BM_PopoverRefresh(benchmark::State& state) {
    Timer::ManualClock clock; // the gauge's own timer does not tick during the run
    StatusViewController controller;
    QWidget* view = controller.view();
    view->resize(StatusViewController::width, StatusViewController::height);
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    view->render(&image); // the first drawing sets up the gauge and starts the disk sizing
    for (auto _ : state) {
        controller.cpuView->redraw();
        controller.memoryView->redraw();
        controller.dbView->redraw();
        controller.batteryView->redraw();
        controller.rippleView->getCurrentWave();
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    MainQueue::drain();
}
BENCHMARK(BM_PopoverRefresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each part on its own, to see where a refresh goes.
void BM_Part(benchmark::State& state) {
    Timer::ManualClock clock;
    StatusViewController controller;
    QWidget* view = controller.view();
    view->resize(StatusViewController::width, StatusViewController::height);
    QImage all(view->size(), QImage::Format_ARGB32_Premultiplied);
    view->render(&all);
    QWidget* parts[] = {controller.cpuView, controller.memoryView, controller.dbView, controller.batteryView,
                        controller.rippleView};
    QWidget* part = parts[state.range(0)];
    QImage image(part->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (state.range(0) == 4) controller.rippleView->getCurrentWave();
        part->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    MainQueue::drain();
}
BENCHMARK(BM_Part)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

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
