// One refresh of the menu-bar popover, offscreen: the four graphs read their figures and draw,
// and the memory gauge takes a tick and draws. The figures are the running machine's, with a
// laptop battery added from a fixture when the machine has none, so every graph does its work.
#include "app/Controller/StatusView/StatusViewController.hpp"
#include "app/View/BatteryView.hpp"
#include "app/View/CPUView.hpp"
#include "app/View/DiskView.hpp"
#include "app/View/MemoryView.hpp"
#include "app/View/StatusDetailMemoryView.hpp"
#include "bench/ScreenBench.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Timer.hpp"

#include <QImage>

#include <benchmark/benchmark.h>

#include <string>

namespace {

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
    return screenbench::runScreenBenchmarks(argc, argv);
}
