/*
 * Lays out the popover at fixed frames and redraws each graph on a repeating timer that runs from
 * viewDidAppear() until the view disappears or the controller is destroyed. One table ties a tag,
 * an interval and a timer member together, and the tag travels in the timer's user info so that
 * one handler can pick the graph. A further graph needs a table row, a branch in startTimer() and
 * a place in the list in viewDidDisappear().
 */
#include "app/Controller/StatusView/StatusViewController.hpp"

#include "app/AppModuleService.hpp"
#include "app/View/BatteryView.hpp"
#include "app/View/CPUView.hpp"
#include "app/View/DiskView.hpp"
#include "app/View/GraphView.hpp"
#include "app/View/MemoryView.hpp"
#include "app/View/StatusDetailMemoryView.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Timer.hpp"

#include <QLabel>
#include <QWidget>

namespace {

// The last field is a pointer to member, so one constant table serves every instance through
// this->*timer.
struct Refresh {
    const char* tag;
    double interval;
    std::shared_ptr<Timer> StatusViewController::*timer;
};

// In the order the timers are made.
const Refresh refreshes[] = {
    {"cpu", 2.0, &StatusViewController::cpuTimer},
    {"memory", 2.0, &StatusViewController::memoryTimer},
    {"disk", 5.0, &StatusViewController::dbTimer},
    {"battery", 5.0, &StatusViewController::batteryTimer},
};

} // namespace

StatusViewController::StatusViewController(std::optional<std::string>, const Bundle*) {}

StatusViewController::~StatusViewController() {
    // The callbacks capture this and must not outlive it; timers are null until the first
    // appearance.
    for (const auto& refresh : refreshes)
        if (auto& timer = this->*refresh.timer) timer->invalidate();
}

void StatusViewController::loadView() {
    auto* root = new QWidget;
    root->setObjectName("StatusViewController");
    root->setFixedSize(width, height);
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    root->setPalette(palette);

    // Gauge and the button that opens the main window, then the four graphs from the top.
    rippleView = new StatusDetailMemoryView(root);
    rippleView->setFrame(Rect{20, 14, 92, 92});
    Button* open = Button::pushButton(AppModuleService::fileName(), root);
    // Spans 460 to 580, leaving the same margin of 20 on the right as the gauge has on the left.
    open->setFrame(Rect{width - 140.0, 46, 120, 30});
    open->setAction([this](Button&) { showMainWindow(); });

    double y = 120;
    // Stacks the graphs in call order: they start at 120, 220, 320 and 440, and the last ends at
    // 540, inside the height of 550.
    auto place = [&](GraphView* graph, double graphHeight) {
        graph->setFrame(Rect{0, y, double(width), graphHeight});
        y += graphHeight;
    };
    cpuView = new CPUView(root);
    place(cpuView, 100);
    memoryView = new MemoryView(root);
    place(memoryView, 100);
    dbView = new DiskView(root);
    place(dbView, 120);
    batteryView = new BatteryView(root);
    place(batteryView, 100);
    setView(root);
}

void StatusViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    for (GraphView* graph : std::initializer_list<GraphView*>{dbView, memoryView, cpuView, batteryView})
        graph->textColor = Color::black();
}

void StatusViewController::viewDidAppear() {
    ViewController::viewDidAppear();
    // The first figures after a reopening are those of the time it is open, not of the time
    // since it closed.
    if (cpuView) cpuView->restartSample();
    for (const auto& refresh : refreshes)
        this->*refresh.timer = Timer::scheduledTimer(refresh.interval, true, PropertyList(refresh.tag),
                                                     [this](Timer& timer) { startTimer(timer); });
}

void StatusViewController::viewDidDisappear() {
    ViewController::viewDidDisappear();
    // The pointers stay set, so the destructor may invalidate a timer again; the next appearance
    // replaces them.
    for (auto* timer : {&memoryTimer, &cpuTimer, &dbTimer, &batteryTimer})
        if (*timer) (*timer)->invalidate();
}

void StatusViewController::startTimer(Timer& tag) {
    // A timer without a string in its user info gives an empty name, which matches no branch.
    const std::string name = tag.userInfo().stringValue().value_or("");
    if (name == "cpu")
        cpuView->redraw();
    else if (name == "disk")
        dbView->redraw();
    else if (name == "battery")
        batteryView->redraw();
    else if (name == "memory")
        memoryView->redraw();
}

void StatusViewController::showMainWindow() {
    for (Window* window : Application::shared().windows())
        if (window->identifier == "mainWindow") window->makeKeyAndOrderFront();
}
