#include "app/Controller/Right/Top/FolderScanTopOverviewController.hpp"

#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/FolderInfo.hpp"
#include "app/PathText.hpp"
#include "app/UIInfo.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/foundation/URL.hpp"

#include <QBoxLayout>

#include <algorithm>
#include <cmath>

FolderScanTopOverviewController::FolderScanTopOverviewController(std::string moduleName, ScanFolder folder)
    : ModuleTopOverviewController(std::move(moduleName)), folder_(std::move(folder)) {}

FolderScanTopOverviewController::~FolderScanTopOverviewController() {
    *living_ = false;
}

void FolderScanTopOverviewController::loadView() {
    ModuleTopOverviewController::loadView();
    selectPathBtn = Button::pushButton("", view());
    selectPathBtn->setFixedHeight(30);
    selectPathBtn->setMinimumWidth(260);
    selectPathBtn->setMaximumWidth(520);
    selectPathBtn->setAction([this](Button& sender) { selectScanPathAction(&sender); });
    // Under the description, above the picture: the folder is what the scan will look at.
    if (auto* layout = qobject_cast<QBoxLayout*>(view()->layout()))
        layout->insertWidget(2, selectPathBtn, 0, Qt::AlignHCenter);
}

void FolderScanTopOverviewController::viewWillAppear() {
    ModuleTopOverviewController::viewWillAppear();
    selectPathBtn->setToolTip(
        QString::fromStdString(UIUtil::localizedString("Click to change the scan path")));
    showPath();
}

// The Mac path of the folder, as every screen names a path, cut in the middle when long.
void FolderScanTopOverviewController::showPath() {
    if (!selectPathBtn) return;
    const std::string folder = folder_.path();
    const std::string shown =
        folder.empty() ? UIUtil::localizedString("Choose a Folder to Scan") : PathText::shown(folder, 60);
    selectPathBtn->setTitle(shown);
    // The button widens for the path it shows, up to its widest.
    const int needed = static_cast<int>(std::ceil(UIUtil::widestText({shown}, Font::systemFont(13)))) + 24;
    selectPathBtn->setMinimumWidth(std::clamp(needed, 260, 520));
}

bool FolderScanTopOverviewController::mayScan() {
    const std::string folder = folder_.path();
    if (folder.empty()) {
        selectScanPathAction(nullptr);
        return false;
    }
    if (FolderInfo::folderIsThere(folder)) return true;
    // Gone since it was chosen: an empty result would not say why.
    std::string gone = UIUtil::localizedString("%@ can't be found.");
    if (const auto at = gone.find("%@"); at != std::string::npos)
        gone.replace(at, 2, PathText::shown(folder, 200));
    showPopup(UIUtil::localizedString("Error"), gone);
    return false;
}

void FolderScanTopOverviewController::selectScanPathAction(QObject*) {
    OpenPanel panel = UIUtil::openPanel();
    panel.allowsMultipleSelection = false;
    // With no folder yet the panel opens where it opens by itself: the home, or "/".
    if (const std::string folder = folder_.path(); !folder.empty())
        panel.directoryURL = URL::fileURLWithPath(folder, true).absoluteString();
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.beginSheetModal(view()->window(), [this, alive = std::weak_ptr<bool>(living_)](
                                                ModalResponse response, const OpenPanel& answered) {
        if (auto a = alive.lock(); !a || !*a) return;
        if (response != modalResponseOK || answered.URLs().empty()) return;
        // The URL is parsed, not turned into a path by replacing text: any name survives.
        if (auto chosen = URL::string(answered.URLs().front())) folder_.setPath(chosen->path());
        showPath();
        auto* bottom = dynamic_cast<ModuleBottomOverviewController*>(
            RightSplitController::tabChild(rightBottomTabSwitchController, controllerName + " Overview"));
        if (bottom && bottom->scanBtn)
            UIUtil::setBtnAttribute(*bottom->scanBtn, UIUtil::localizedString("Scan"),
                                    UIInfo::nsMyUI("module_scan_button_font"));
    });
    UsageReporter::logEvent(UsageEvent::changePathButton,
                            UsageEvent::getChangePathButtonName(folder_.moduleIndex));
}
