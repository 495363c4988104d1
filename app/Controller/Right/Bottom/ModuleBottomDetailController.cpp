#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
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
      moduleIndex(RightSplitController::viewNameConvertViewNumber(controllerName)),
      converName(controllerName + " Overview") {}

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
    backBtn->setTitle(UIUtil::localizedString("Back"));
    updateLabels();
}

void ModuleBottomDetailController::updateLabels() {
    updateSizeView();
    updateSelectItemNumberAndSize();
}

void ModuleBottomDetailController::updateSizeView() {
    view();
    RightBottomViewController::updateSizeView(moduleIndex, *totalSize);
}

void ModuleBottomDetailController::updateSelectItemNumberAndSize() {
    view();
    RightBottomViewController::updateSelectItemNumberAndSize(moduleIndex, *selectItemNumberAndSizeLabel);
}

ModuleTopDetailController* ModuleBottomDetailController::topDetail() const {
    if (!rightTopTabSwitchController) return nullptr;
    const auto at = RightSplitController::tabChildrenDict.find(controllerName + " Detail");
    if (at == RightSplitController::tabChildrenDict.end()) return nullptr;
    return dynamic_cast<ModuleTopDetailController*>(
        rightTopTabSwitchController->child(static_cast<std::size_t>(at->second)));
}

void ModuleBottomDetailController::updateTopView() {
    if (auto* top = topDetail()) top->reloadData();
}

void ModuleBottomDetailController::backClick(Button&) {
    if (rightBottomTabSwitchController)
        rightBottomTabSwitchController->transitionDetailOrOverview(converName, TransitionOptions::slideRight);
    UsageReporter::logEvent(UsageEvent::backButton, UsageEvent::getBackButtonName(moduleIndex));
}
