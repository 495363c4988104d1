/*
 * Carries out the reveal button's action on the path and kind that the data source set on the
 * cell, and puts up a modal alert when the workspace refuses.
 */
#include "app/Privacy/View/PrivacyCellView.hpp"

#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/appkit/Workspace.hpp"

namespace {

// Shown as they stand in every interface language.
void failed(const std::string& text) {
    Alert alert;
    alert.messageText = "ERROR";
    alert.informativeText = text;
    alert.icon = Image::named("AppIcon");
    alert.addButton("OK");
    alert.runModal();
}

} // namespace

PrivacyCellView::PrivacyCellView(const Rect& frame) : DetailCellView(frame) {}

std::unique_ptr<PrivacyCellView> PrivacyCellView::fromLayout() {
    auto cell = std::make_unique<PrivacyCellView>();
    buildLayout(*cell);
    return cell;
}

void PrivacyCellView::showFolder() {
    if (!show) return;
    // Kind 0 means path holds a web address; other values take it as a file on disk.
    if (selectOpenFileKind == 0) {
        if (!Workspace::shared().open(path)) failed("This url can not be opened!");
        return;
    }
    if (!Workspace::shared().selectFile(path, "")) failed("This file can not be opened!");
}

void PrivacyCellView::mouseEntered(const Event& event) {
    // The base handler goes first, so whatever it does to the button, a row with nothing to reveal
    // ends with it hidden.
    DetailCellView::mouseEntered(event);
    if (!show && showFileBTN) showFileBTN->setHidden(true);
}
