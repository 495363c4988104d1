/*
 * Builds a bar with one centred Back button, styles it each time the screen appears and wires it
 * to doneAction(), which asks the split controller two levels up to leave the clean-done screen.
 */
#include "app/Controller/Right/Bottom/CleanDone/RightBottomCleanDoneViewController.hpp"

#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"

#include <QVBoxLayout>

void RightBottomCleanDoneViewController::loadView() {
    auto* root = new View();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(40, 8, 40, 24);
    backBtn = Button::pushButton("Back", root);
    backBtn->setFixedSize(180, 44);
    layout->addWidget(backBtn, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setView(root);
}

void RightBottomCleanDoneViewController::viewDidLoad() {
    RightBottomViewController::viewDidLoad();
    backBtn->setAction([this](Button& sender) { doneAction(sender); });
}

void RightBottomCleanDoneViewController::viewWillAppear() {
    RightBottomViewController::viewWillAppear();
    // loadView() creates backBtn, so the view is asked for before the button is dereferenced.
    view();
    UIUtil::setBtnAttribute(*backBtn, UIUtil::localizedString("Back"),
                            UIInfo::nsMyUI("detail_scan_button_font"));
}

void RightBottomCleanDoneViewController::doneAction(Button&) {
    ViewController* pane = parent();
    // With no parent, or a grandparent that is not the split, the cast gives null and the click
    // does nothing. A finished clean passes true here with its size and number.
    if (auto* split = dynamic_cast<RightSplitController*>(pane ? pane->parent() : nullptr))
        split->cleanDoneViewTransition(false, RightTopCleanDoneViewController::moduleIndex, 0, 0);
}
