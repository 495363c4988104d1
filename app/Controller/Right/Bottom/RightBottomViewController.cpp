/*
 * Gives the bottom screens their common parts: links to the two tab controllers, the size labels,
 * the confirmation, the button states around a clean and the test of which module is shown.
 * viewDidLoad() finds the tab controllers by walking up the parents, so the screen should already
 * sit in its pane by then. The label methods come in pairs, one reading the module's figures and
 * one only showing the figures it is given. cleaning() and cleanDone() are the two ends of one
 * change of state on the same controls.
 */
#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTabSwitchController.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/ModuleSizes.hpp"
#include "app/Services.hpp"
#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <QPointer>

#include <algorithm>
#include <functional>

namespace {

std::string localised(const std::string& key) {
    return UIUtil::localizedString(key);
}

// A new title in the style the button has, so it keeps the theme's colour on its background.
void retitle(Button& button, const std::string& title) {
    // Works on a copy of the styled title and changes only its text; a button without one gets a
    // plain title.
    if (std::optional<AttributedString> styled = button.attributedTitle()) {
        styled->string = title;
        button.setAttributedTitle(*styled);
    } else {
        button.setTitle(title);
    }
}

} // namespace

RightBottomViewController::RightBottomViewController() = default;
RightBottomViewController::~RightBottomViewController() = default;

void RightBottomViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto* v = dynamic_cast<View*>(view())) {
        v->setWantsLayer(true);
        v->layer().backgroundColor = UIInfo::nsColor("right_main_view_color");
        v->setNeedsDisplay();
    }
    // Links that are already set are kept. The top pane is reached through the split, this pane's
    // parent, so outside a split that link stays null.
    if (!rightBottomTabSwitchController)
        rightBottomTabSwitchController = dynamic_cast<RightBottomTabSwitchController*>(parent());
    if (!rightTopTabSwitchController && parent()) {
        if (auto* split = dynamic_cast<RightSplitController*>(parent()->parent()))
            rightTopTabSwitchController = dynamic_cast<RightTopTabSwitchController*>(
                split->child(RightSplitController::chilrenDict.at("TopController")));
    }
}

void RightBottomViewController::showPopup(const std::string& title, const std::string& desc,
                                          const std::string& btnDesc) {
    Alert alert;
    alert.messageText = title;
    alert.informativeText = desc;
    alert.addButton(btnDesc);
    alert.runModal();
}

void RightBottomViewController::updateSizeView(std::int64_t moduleIndex, TextField& totalSize) {
    showTotalSize(ModuleSizes::totalSize(moduleIndex), totalSize);
}

// The text goes in first and the style after it; the same order is used for the label of ticked
// items.
void RightBottomViewController::showTotalSize(std::int64_t bytes, TextField& totalSize) {
    totalSize.setStringValue(UIUtil::byteCountFormatter().string(bytes) + localised(" in Total"));
    UIUtil::setTextAttribute(totalSize, UIInfo::nsMyUI("select_size_font"), TextAlignment::left);
}

void RightBottomViewController::updateSelectItemNumberAndSize(std::int64_t moduleIndex,
                                                              TextField& selectItemNumberAndSizeLabel) {
    const auto [bytes, count] = Services::calculateModuleSizeAndNumber(moduleIndex);
    showSelectItemNumberAndSize(bytes, count, selectItemNumberAndSizeLabel);
}

void RightBottomViewController::showSelectItemNumberAndSize(std::int64_t bytes, std::int64_t count,
                                                            TextField& selectItemNumberAndSizeLabel) {
    // The count follows the size after a slash, so three ticked items end in "/3" and the
    // localised words.
    selectItemNumberAndSizeLabel.setStringValue(UIUtil::byteCountFormatter().string(bytes) + "/" +
                                                std::to_string(count) + localised(" Item Selected"));
    UIUtil::setTextAttribute(selectItemNumberAndSizeLabel, UIInfo::nsMyUI("select_numberAndsize_font"),
                             TextAlignment::left);
}

// With a threshold of 1 a category needs at least two files to stay.
void RightBottomViewController::updateDeleteAfterCategory(std::int64_t moduleIndex) {
    updateDeleteAfterCategory(moduleIndex, 1);
}

// Drops the categories holding thresholdValue files or fewer. With sizes 3, 1, 0, 2 and a
// threshold of 1, places 1 and 2 go, and the two left get finder 0 and 1. moduleIndex is used
// directly as an index, so it must be a valid place in appModules().
void RightBottomViewController::updateDeleteAfterCategory(std::int64_t moduleIndex,
                                                          std::int64_t thresholdValue) {
    auto& categories = AppModuleService::appModules()[static_cast<std::size_t>(moduleIndex)].categories;
    if (!categories) return;
    std::vector<std::size_t> drop;
    for (std::size_t i = 0; i < categories->size(); ++i)
        if (static_cast<std::int64_t>((*categories)[i].files.size()) <= thresholdValue) drop.push_back(i);
    // Erased from the highest place down, because each erase shifts the later entries and would
    // make the remaining places wrong.
    std::sort(drop.begin(), drop.end(), std::greater<>());
    for (std::size_t at : drop)
        categories->erase(categories->begin() + static_cast<std::ptrdiff_t>(at));
    // The per-kind lists address a category by its finder, so it must be its place again.
    for (std::size_t i = 0; i < categories->size(); ++i)
        (*categories)[i].finder = static_cast<std::int64_t>(i);
}

// The question is the same for every module here; a screen that has more to tell overrides it. The
// result is the user's answer.
bool RightBottomViewController::cleanModule(std::int64_t) {
    return UIUtil::dialogOKCancel(localised("Confirmation"),
                                  localised("Are you sure to delete selected files?"));
}

// Climbs from this screen through pane and split to the root, then down to the list in the left
// pane. A missing link, or one of another type, gives -1, which matches no module's index.
std::int64_t RightBottomViewController::currentRowOfLeftList() {
    ViewController* pane = parent();
    ViewController* split = pane ? pane->parent() : nullptr;
    auto* root = dynamic_cast<RootViewController*>(split ? split->parent() : nullptr);
    if (!root) return -1;
    auto* left = dynamic_cast<LeftTabSwitchController*>(
        root->child(RootViewController::chilrenDict.at("LeftController")));
    if (!left) return -1;
    auto* list = dynamic_cast<LeftTableViewController*>(left->child(0));
    return list ? list->currentRow : -1;
}

bool RightBottomViewController::convertView(std::int64_t moduleIndex) {
    return currentRowOfLeftList() == moduleIndex;
}

bool RightBottomViewController::determineCurrentView(std::int64_t moduleIndex) {
    return currentRowOfLeftList() == moduleIndex;
}

// Undoes cleaning(): both buttons work again and the Clean title returns, while the size label
// keeps "Clean Done" until it is next written.
void RightBottomViewController::cleanDone(Button& reScanBtn, Button& cleanBtn, TextField& totalSize) {
    reScanBtn.setEnabled(true);
    cleanBtn.setEnabled(true);
    retitle(cleanBtn, localised("Clean"));
    totalSize.setStringValue(localised("Clean Done"));
}

// Both buttons are disabled together, so neither a second clean nor a Re-Scan can be clicked until
// cleanDone() enables them.
void RightBottomViewController::cleaning(Button& reScanBtn, Button& cleanBtn, TextField& totalSize) {
    reScanBtn.setEnabled(false);
    cleanBtn.setEnabled(false);
    retitle(cleanBtn, localised("Cleanning"));
    totalSize.setStringValue(localised("Cleanning"));
}

// For a screen that writes its own title and label during a clean: only the buttons are disabled.
void RightBottomViewController::cleaningKeepingTexts(Button& reScanBtn, Button& cleanBtn) {
    reScanBtn.setEnabled(false);
    cleanBtn.setEnabled(false);
}

void RightBottomViewController::systemStatusScanDone(TextField& pathDesc, Button& scanBtn) {
    // The block runs in a later turn of the main queue, when either control may have been deleted.
    // A QPointer then reads null, so each control is tested on its own.
    QPointer<TextField> path(&pathDesc);
    QPointer<Button> button(&scanBtn);
    DispatchQueue::main().async([path, button] {
        if (path) path->hide();
        if (button) button->setEnabled(true);
        if (path) path->setStringValue("");
        if (button) {
            retitle(*button, localised("Re-View"));
            button->setImage(Image::named("ScanBtn"));
        }
    });
}
