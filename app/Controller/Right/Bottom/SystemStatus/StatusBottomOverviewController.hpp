#pragma once
// The lower half of the System Status overview: two lines that name the machine and the button
// that opens the scan of every cleaning module. It reads "Scan" until the first scan of all
// modules has started and "Review" from then on; before the first one a running supported browser
// stops the press at an alert.

#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"

#include <QPointer>

class Button;
class TextField;

class StatusBottomOverviewController : public RightBottomViewController {
public:
    StatusBottomOverviewController();

    QPointer<TextField> macInfo;
    QPointer<TextField> macDesc;
    QPointer<Button> scanBtn;

    void viewDidLoad() override;
    void viewWillAppear() override;

    // The button's action.
    virtual void scan(Button* sender);
    // True when no supported browser runs; false once the alert naming it has been dismissed.
    virtual bool closeBowser();

protected:
    void loadView() override;
};
