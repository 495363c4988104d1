#pragma once
// The lower half of a module's overview: the module's one button and the line showing what a scan
// is looking at. A module that scans gives its scan: the button then reads Scan, Scanning and
// Review, starts the scan on a worker, keeps the module's scan state, and moves both panes to the
// detail pair when the scan ends while the module is shown. Without a scan the button only
// brings in the detail pair.

#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Button;
class ModuleTopOverviewController;
class TextField;

class ModuleBottomOverviewController : public RightBottomViewController {
public:
    using Progress = std::function<void(const std::string& path, std::int64_t size)>;
    using ShowPercent = std::function<void(float)>;
    using Done = std::function<void()>;
    // The module's scan, run on a worker; it posts its reports to the main queue.
    using Scan = std::function<void(Progress, ShowPercent, Done)>;

    explicit ModuleBottomOverviewController(std::string moduleName, Scan moduleScan = {});
    ~ModuleBottomOverviewController() override;

    QPointer<Button> scanBtn;
    QPointer<TextField> pathDesc;
    const std::string controllerName;
    const std::int64_t moduleIndex;
    // The module's detail: where Review and the end of a scan go.
    const std::string converName;

    void viewDidLoad() override;
    void viewWillAppear() override;
    virtual void reviewAction(Button& sender);

    // The button's action in a module that scans: Review once a scan is done, a scan otherwise.
    virtual void scan(Button& sender);
    // Starts a scan; refused while the module is being cleaned.
    virtual void scan();
    virtual void progress(const std::string& text, std::int64_t size);
    virtual void percent(float percent);
    virtual void scanDone();
    // The scan of every module on the dashboard has done this module's part.
    virtual void systemScanDone();

protected:
    void loadView() override;

    // The top half of the overview pair; none outside the frame.
    ModuleTopOverviewController* topOverview() const;

private:
    const Scan moduleScan_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
