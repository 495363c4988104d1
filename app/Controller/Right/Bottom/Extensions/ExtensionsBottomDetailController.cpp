/*
 * Replaces the shared detail bar with one that holds Back and Re-Scan. The base gets no clean
 * function and its loadView() is not run, so its own buttons and labels are not created, and the
 * overrides here keep the base code from reaching them.
 */
#include "app/Controller/Right/Bottom/Extensions/ExtensionsBottomDetailController.hpp"

#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"

#include <QHBoxLayout>

ExtensionsBottomDetailController::ExtensionsBottomDetailController()
    : ModuleBottomDetailController("Extensions") {}

void ExtensionsBottomDetailController::loadView() {
    auto* root = new View();
    bar = new QHBoxLayout(root);
    bar->setContentsMargins(24, 10, 24, 14);
    bar->setSpacing(12);
    backBtn = Button::pushButton("Back", root);
    backBtn->setFixedSize(90, 34);
    rescanBtn = Button::pushButton(UIUtil::localizedString("Re-Scan"), root);
    rescanBtn->setFixedHeight(40);
    UIUtil::fitWidth(*rescanBtn, {"Re-Scan"}, UIInfo::nsMyUI("detail_scan_button_font"), 140);
    bar->addWidget(backBtn, 0, Qt::AlignTop);
    bar->addStretch(1);
    bar->addWidget(rescanBtn, 0, Qt::AlignTop);
    setView(root);
}

void ExtensionsBottomDetailController::viewDidLoad() {
    ModuleBottomDetailController::viewDidLoad();
    // The base wires Back and skips its own reScanBtn, which is a different field; this button
    // needs its own link to the inherited reScanAction().
    rescanBtn->setAction([this](Button& sender) { reScanAction(sender); });
}

void ExtensionsBottomDetailController::viewWillAppear() {
    // Goes past the direct base, whose version also handles the labels and buttons this bar lacks.
    RightBottomViewController::viewWillAppear();
    view();
    backBtn->setTitle(UIUtil::localizedString("Back"));
    // The style the cleaning modules give their Clean button: Re-Scan is this bar's one action.
    UIUtil::setBtnAttribute(*rescanBtn, UIUtil::localizedString("Re-Scan"),
                            UIInfo::nsMyUI("detail_scan_button_font"));
}

// The bar shows no sizes: the Extensions manager frees nothing.
void ExtensionsBottomDetailController::updateLabels() {}
// The base version would write to totalSize, which this loadView() does not make.
void ExtensionsBottomDetailController::updateSizeView() {}
void ExtensionsBottomDetailController::updateSelectItemNumberAndSize() {}
