#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/UIInfo.hpp"
#include "app/UIUtil.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TextField.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

ModuleBottomDetailController::ModuleBottomDetailController(std::string moduleName)
    : controllerName(std::move(moduleName)),
      moduleIndex(RightSplitController::viewNameConvertViewNumber(controllerName)) {}

void ModuleBottomDetailController::loadView() {
    auto* root = new View();
    bar = new QHBoxLayout(root);
    bar->setContentsMargins(24, 10, 24, 14);
    bar->setSpacing(12);
    backBtn = Button::pushButton("Back", root);
    backBtn->setFixedSize(90, 34);
    auto* labels = new QVBoxLayout();
    labels->setSpacing(2);
    totalSize = new TextField(root);
    totalSize->setMinimumHeight(22);
    selectItemNumberAndSizeLabel = new TextField(root);
    selectItemNumberAndSizeLabel->setMinimumHeight(20);
    labels->addWidget(totalSize);
    labels->addWidget(selectItemNumberAndSizeLabel);
    labels->addStretch(1);
    bar->addWidget(backBtn, 0, Qt::AlignTop);
    bar->addLayout(labels, 1);
    setView(root);
}

void ModuleBottomDetailController::viewDidLoad() {
    RightBottomViewController::viewDidLoad();
    backBtn->setAction([this](Button& sender) { backClick(sender); });
}

void ModuleBottomDetailController::viewWillAppear() {
    RightBottomViewController::viewWillAppear();
    view();
    backBtn->setTitle(LeftTableViewController::localizedString("Back"));
    updateLabels();
}

void ModuleBottomDetailController::updateLabels() {
    view();
    updateSizeView(moduleIndex, *totalSize);
    updateSelectItemNumberAndSize(moduleIndex, *selectItemNumberAndSizeLabel);
}

void ModuleBottomDetailController::backClick(Button&) {
    if (rightBottomTabSwitchController)
        rightBottomTabSwitchController->transitionDetailOrOverview(controllerName + " Overview",
                                                                   TransitionOptions::slideRight);
    UsageReporter::logEvent(UsageEvent::backButton, UsageEvent::getBackButtonName(moduleIndex));
}
