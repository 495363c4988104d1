#pragma once
// The lower half of the clean-done screen: Back, which returns both panes to the screen that the
// cleaned module last showed.

#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"

#include <QPointer>

class Button;

class RightBottomCleanDoneViewController : public RightBottomViewController {
public:
    QPointer<Button> backBtn;

    void viewDidLoad() override;
    void viewWillAppear() override;
    virtual void doneAction(Button& sender);

protected:
    void loadView() override;
};
