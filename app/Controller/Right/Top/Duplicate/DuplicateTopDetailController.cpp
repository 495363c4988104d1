/*
 * Builds the row of kind buttons above the kind switch and turns a click into a change of pane.
 * Each button's action passes its pane name, kind name and slide direction to btnViewChange, which
 * asks the duplicate service whether the kind has groups, moves the mark and hands the change to
 * the switch. viewWillAppear has to run before the first click, since it sets both the marked
 * button and the pointer to the switch.
 */
#include "app/Controller/Right/Top/Duplicate/DuplicateTopDetailController.hpp"

#include "app/Controller/Right/Top/Duplicate/DuplicateKinds.hpp"
#include "app/Controller/Right/Top/Duplicate/DuplicateTabSwitchController.hpp"
#include "app/Duplicate/DuplicateService.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Image.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Added here so that child(0) exists when loadView puts its view under the buttons.
DuplicateTopDetailController::DuplicateTopDetailController() {
    addChild(std::make_unique<DuplicateTabSwitchController>());
}

void DuplicateTopDetailController::loadView() {
    auto* root = new View();
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(20, 36, 20, 4);
    outer->setSpacing(6);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    auto make = [&](const char* title, void (DuplicateTopDetailController::*action)(Button&)) {
        Button* b = Button::pushButton(title, root);
        b->setFixedHeight(30);
        b->setMinimumWidth(92);
        // The member pointer is captured by value because the action outlives this call of make;
        // calling through it still reaches an override in a subclass.
        b->setAction([this, action](Button& sender) { (this->*action)(sender); });
        buttons->addWidget(b);
        return b;
    };
    allKindBtn = make("All", &DuplicateTopDetailController::allKindAction);
    videoKindBtn = make("Videos", &DuplicateTopDetailController::videoKindAction);
    musicKindBtn = make("Music", &DuplicateTopDetailController::musicKindAction);
    imageKindBtn = make("Images", &DuplicateTopDetailController::imageKindAction);
    ducumentKindBtn = make("Documents", &DuplicateTopDetailController::ducumentsKindAction);
    otherKindBtn = make("Other", &DuplicateTopDetailController::otherKindAction);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    if (ViewController* kinds = child(0)) outer->addWidget(kinds->view(), 1);
    setView(root);
}

void DuplicateTopDetailController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    // Makes sure loadView has run, since the buttons are used from here on.
    view();
    // True at the first appearance only; later ones keep the button the user chose.
    if (!currentBtn) {
        currentBtn = allKindBtn;
        allKindBtn->setImage(Image::named("BackBtn"));
    }
    if (!childSwitchController) childSwitchController = dynamic_cast<DuplicateTabSwitchController*>(child(0));
    allKindBtn->setTitle(UIUtil::localizedString("All"));
    videoKindBtn->setTitle(UIUtil::localizedString("Videos"));
    musicKindBtn->setTitle(UIUtil::localizedString("Music"));
    imageKindBtn->setTitle(UIUtil::localizedString("Images"));
    ducumentKindBtn->setTitle(UIUtil::localizedString("Documents"));
    otherKindBtn->setTitle(UIUtil::localizedString("Other"));
    // The container is a child of this screen's view: it appears with it.
    if (ViewController* kinds = child(0)) kinds->viewWillAppear();
}

void DuplicateTopDetailController::allKindAction(Button& sender) {
    btnViewChange(sender, "All", "All", TransitionOptions::slideRight);
}
void DuplicateTopDetailController::videoKindAction(Button& sender) {
    btnViewChange(sender, otherKindName, "Video", TransitionOptions::slideLeft);
}
void DuplicateTopDetailController::musicKindAction(Button& sender) {
    btnViewChange(sender, otherKindName, "Music", TransitionOptions::slideLeft);
}
void DuplicateTopDetailController::imageKindAction(Button& sender) {
    btnViewChange(sender, otherKindName, "Image", TransitionOptions::slideLeft);
}
void DuplicateTopDetailController::ducumentsKindAction(Button& sender) {
    btnViewChange(sender, otherKindName, "Ducoument", TransitionOptions::slideLeft);
}
void DuplicateTopDetailController::otherKindAction(Button& sender) {
    btnViewChange(sender, otherKindName, "Other", TransitionOptions::slideRight);
}

void DuplicateTopDetailController::btnViewChange(Button& clickBtn, const std::string& to,
                                                 const std::string& toKind, TransitionOptions option) {
    // "All" skips this check, so the pie can be opened even with no groups at all. The check comes
    // before the test for the same button: clicking the marked kind again after its groups have
    // gone still brings up the alert.
    if (toKind != "All") {
        const std::vector<Category> groups = DuplicateService::filterFile(DuplicateKinds::kindOf(toKind));
        if (groups.empty() || groups.front().title == DuplicateService::emptyCateName) {
            showPopup(UIUtil::localizedString("Error"),
                      UIUtil::localizedString(DuplicateService::emptyCateDesc));
            return;
        }
    }
    // A click on the button already marked neither slides nor reloads.
    if (&clickBtn == currentBtn.data()) return;
    clickBtn.setImage(Image::named("BackBtn"));
    // Has to come before currentBtn is overwritten, or the old button would keep its mark.
    if (currentBtn) currentBtn->setImage(std::nullopt);
    currentBtn = &clickBtn;
    if (childSwitchController)
        childSwitchController->rootTransitionChildren(DuplicateTabSwitchController::currentToName, to, toKind,
                                                      option);
}
