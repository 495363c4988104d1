#pragma once
// The upper half of "Duplicate Overview": the module overview every cleaning module shows, and a
// button that chooses the folder the duplicate scan lists, in a folder-only panel shown as a
// sheet. For a folder of n entries the listing's steps add up to (n + 1) / (n + 2) and the
// hashing's as much again, and the first step is 1 / (n + 2): the scale is taken from that step,
// so the label reads 50% when the hashing starts, moves with it and ends at 100%.

#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"

#include <QPointer>

#include <memory>

class Button;

class DuplicateTopOverviewController : public ModuleTopOverviewController {
public:
    DuplicateTopOverviewController();
    ~DuplicateTopOverviewController() override;

    QPointer<Button> selectPathBtn;

    void viewWillAppear() override;
    void setScanScale() override;
    void percentChangeInScan(float percent, TextField& percentLabel, std::int64_t moduleIndex) override;
    virtual void selectScanPathAction(QObject* sender);

protected:
    void loadView() override;

private:
    void showPath();
    bool scaleFromFirstStep_ = true;
    // A panel answered after the screen went answers nothing.
    std::shared_ptr<bool> living_ = std::make_shared<bool>(true);
};
