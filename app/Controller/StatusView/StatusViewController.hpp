#pragma once
// The content of the popover under the status item: the four bar graphs and the memory gauge,
// with one refresh timer per graph while the popover is on screen (CPU and memory every 2 s, disk
// and battery every 5 s), and an action that brings the main window forward. It measures nothing
// itself: each graph reads its own figures when it draws.

#include "platform/appkit/ViewController.hpp"
#include "platform/foundation/Bundle.hpp"

#include <QLabel>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

class BatteryView;
class CPUView;
class DiskView;
class MemoryView;
class StatusDetailMemoryView;
class Timer;

class StatusViewController : public ViewController {
public:
    // The popover's layout is built by loadView(); the names stay for the delegate's call.
    explicit StatusViewController(std::optional<std::string> nibName = "StatusViewController",
                                  const Bundle* bundle = nullptr);
    ~StatusViewController() override;

    QPointer<DiskView> dbView;
    QPointer<MemoryView> memoryView;
    QPointer<CPUView> cpuView;
    QPointer<BatteryView> batteryView;
    std::shared_ptr<Timer> memoryTimer;
    std::shared_ptr<Timer> cpuTimer;
    std::shared_ptr<Timer> dbTimer;
    std::shared_ptr<Timer> batteryTimer;
    QPointer<QLabel> memoryLable;
    QPointer<StatusDetailMemoryView> rippleView;

    // Runs on the main queue: one tick of a refresh timer, told apart by the tag in its user info.
    void startTimer(Timer& tag);
    // Brings every window identified "mainWindow" forward; the popover stays open.
    void showMainWindow();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

    // The popover's size in points.
    static constexpr int width = 600;
    static constexpr int height = 550;
};
