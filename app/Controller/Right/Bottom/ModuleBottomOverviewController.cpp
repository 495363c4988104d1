#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"

#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/UIInfo.hpp"
#include "app/UIUtil.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TextField.hpp"

#include <QVBoxLayout>

ModuleBottomOverviewController::ModuleBottomOverviewController(std::string moduleName)
    : controllerName(std::move(moduleName)),
      moduleIndex(RightSplitController::viewNameConvertViewNumber(controllerName)) {}

void ModuleBottomOverviewController::loadView() {
    auto* root = new View();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(40, 8, 40, 24);
    layout->setSpacing(10);
    scanBtn = Button::pushButton("Review", root);
    scanBtn->setFixedSize(180, 44);
    pathDesc = new TextField(root);
    pathDesc->setAlignment(TextAlignment::center);
    pathDesc->setMinimumHeight(20);
    pathDesc->hide();
    layout->addWidget(scanBtn, 0, Qt::AlignHCenter);
    layout->addWidget(pathDesc);
    layout->addStretch(1);
    setView(root);
}

void ModuleBottomOverviewController::viewDidLoad() {
    RightBottomViewController::viewDidLoad();
    scanBtn->setAction([this](Button& sender) { reviewAction(sender); });
}

void ModuleBottomOverviewController::viewWillAppear() {
    RightBottomViewController::viewWillAppear();
    hasShow = true;
    view();
    UIUtil::setBtnAttribute(*scanBtn, UIUtil::localizedString("Review"), UIInfo::nsMyUI("scan_button_font"));
}

void ModuleBottomOverviewController::reviewAction(Button&) {
    if (rightBottomTabSwitchController)
        rightBottomTabSwitchController->transitionDetailOrOverview(controllerName + " Detail",
                                                                   TransitionOptions::slideLeft);
    UsageReporter::logEvent(UsageEvent::reviewButton, UsageEvent::getReviewButtonName(moduleIndex));
}
