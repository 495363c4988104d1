#include "app/Controller/Right/Top/Similar/SimilarTopOverviewController.hpp"

#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/Similar/SimilarBottomOverViewController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/PathText.hpp"
#include "app/Similar/SimilarService.hpp"
#include "app/UIInfo.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/foundation/URL.hpp"

#include <QBoxLayout>

SimilarTopOverviewController::SimilarTopOverviewController() : ModuleTopOverviewController("Similar") {
    percentScale = SimilarService::percentScale(0);
}

void SimilarTopOverviewController::loadView() {
    ModuleTopOverviewController::loadView();
    auto* layout = static_cast<QBoxLayout*>(view()->layout());
    selectPathBtn = Button::pushButton("", view());
    selectPathBtn->setFixedHeight(26);
    selectPathBtn->setMinimumWidth(320);
    selectPathBtn->setMaximumWidth(480);
    selectPathBtn->setAction([this](Button& b) { selectScanPathAction(b); });
    // Under the description, above the picture: the folder is what the scan will look at.
    layout->insertWidget(2, selectPathBtn, 0, Qt::AlignHCenter);
}

void SimilarTopOverviewController::viewWillAppear() {
    ModuleTopOverviewController::viewWillAppear();
    selectPathBtn->setToolTip(
        QString::fromStdString(UIUtil::localizedString("Click to change the scan path")));
    showPath();
}

// The button names the folder the next scan walks.
void SimilarTopOverviewController::showPath() {
    selectPathBtn->setTitle(PathText::shown(SimilarService::path(), 60));
}

void SimilarTopOverviewController::setScanScale() {
    percentScale = SimilarService::percentScale(SimilarService::listing().size());
}

void SimilarTopOverviewController::selectScanPathAction(Button&) {
    OpenPanel panel;
    panel.allowsMultipleSelection = false;
    panel.directoryURL = URL::fileURLWithPath(SimilarService::path(), true).absoluteString();
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.beginSheetModal(view()->window(), [this](ModalResponse response, const OpenPanel& answered) {
        if (response != modalResponseOK || answered.URLs().empty()) return;
        std::string folder = handleString(answered.URLs().front());
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        SimilarService::setPath(std::move(folder));
        showPath();
        auto* bottom = dynamic_cast<SimilarBottomOverViewController*>(
            RightSplitController::tabChild(rightBottomTabSwitchController, "Similar Overview"));
        if (bottom && bottom->isViewLoaded())
            UIUtil::setBtnAttribute(*bottom->scanBtn, UIUtil::localizedString("Scan"),
                                    UIInfo::nsMyUI("module_scan_button_font"));
    });
    UsageReporter::logEvent(UsageEvent::changePathButton,
                            UsageEvent::getChangePathButtonName(SimilarService::moduleIndex));
}
