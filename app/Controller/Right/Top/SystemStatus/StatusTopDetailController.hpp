#pragma once
// The upper half of "System Status Detail": the scan of every cleaning module at once, one row per
// module. It starts that scan the first time it is shown, hands each module's end to that
// module's own overview (scanDone() when the module is the one on screen, systemScanDone()
// otherwise: exactly one), and finishes when every row has ended. A module being cleaned is passed
// over, and so is Privacy while a supported browser runs; their rows say so and count as ended.

#include "app/Controller/Right/Top/RightTopViewController.hpp"

#include <QPointer>

#include <cstdint>
#include <memory>

class StatusBottomDetailController;
class SystemStatusCategoryDD;
class TableView;

class StatusTopDetailController : public RightTopViewController {
public:
    StatusTopDetailController();
    ~StatusTopDetailController() override;

    QPointer<TableView> categoryView;
    std::unique_ptr<SystemStatusCategoryDD> cateDD;
    std::int64_t scanDoneNumber = 0;

    void viewWillAppear() override;

    virtual void reloadData();
    // Selecting a row does nothing.
    virtual void selectRow(std::int64_t row);
    virtual void reloadCategory();
    // A module's scan has ended; from any thread, handled on the main queue.
    virtual void done(std::int64_t moduleIndex);
    // Whether the module is the one chosen in the left list.
    virtual bool convertView(std::int64_t moduleIndex);
    // Starts the scan of every module.
    virtual void scan();
    // Counts one ended row; the last one finishes the scan.
    virtual void scanDone();
    // A row's Review: the module's results through the left list.
    virtual void converToNewView(std::int64_t moduleIndex);

protected:
    void loadView() override;

private:
    StatusBottomDetailController* bottomDetail() const;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
