#pragma once
// The lower half of "System Status Detail": the latest progress text of any module, one bar for
// the whole scan of all modules, Back to the overview and Re-Scan once the scan has finished. It
// also hands each module's percent steps to that module's own overview while the module is the
// one chosen in the left list.

#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"

#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class Button;
class ProgressIndicator;
class TextField;

class StatusBottomDetailController : public RightBottomViewController {
public:
    StatusBottomDetailController();
    ~StatusBottomDetailController() override;

    QPointer<Button> backBtn;
    QPointer<ProgressIndicator> progressView;
    QPointer<TextField> descptionLabel;
    QPointer<TextField> titleLabel;
    QPointer<Button> scanBtn;
    // Every step received since the last reset.
    float totalPercent = 0;

    void viewDidLoad() override;
    void viewWillAppear() override;

    virtual void backClick(Button* sender);
    virtual void rescanAction(Button* sender);
    // From the scan of all modules; any thread, shown on the main queue.
    virtual void progress(const std::string& text, std::int64_t size);
    virtual void showPercent(float percent, std::int64_t moduleIndex);
    // Every module has ended.
    virtual void scanDone();

    // A new scan of all modules starts: the bar and the shares from nothing.
    void startScan();
    // One module has ended: its share of the bar is whole.
    void moduleEnded(std::int64_t moduleIndex);
    // What the scan's callbacks hold to drop reports once the screen is gone.
    std::weak_ptr<bool> aliveFlag() const { return alive_; }

protected:
    void loadView() override;

private:
    void showShares();
    // Per module-table position, the share of its scan done, 0 to 1.
    std::map<std::int64_t, double> shares_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
