/*
 * Fits the shared module detail to the Privacy module. It turns off the sort pop-up and the search
 * event, has the outline build its cells from PrivacyCellView, and puts a PrivacyDetailDD behind
 * the outline before the base reload runs.
 */
#include "app/Controller/Right/Top/Privacy/PrivacyTopDetailController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Privacy/View/PrivacyCellView.hpp"
#include "app/Privacy/View/PrivacyDetailDD.hpp"
#include "platform/appkit/OutlineView.hpp"

namespace {
ModuleTopDetailController::Parts privacyParts() {
    ModuleTopDetailController::Parts parts;
    // The kinds come in one fixed order; there is nothing to sort.
    parts.sortPopUp = false;
    parts.searchEvent = false;
    return parts;
}
} // namespace

PrivacyTopDetailController::PrivacyTopDetailController()
    : ModuleTopDetailController("Privacy", privacyParts()) {}

void PrivacyTopDetailController::loadView() {
    ModuleTopDetailController::loadView();
    // Must follow the base loadView, which makes the outline. Each new cell's box is wired to this
    // screen's detailUpdateStatus.
    detailOutlineView->registerLayout(DetailDD::cellViewName, [this] {
        std::unique_ptr<DetailCellView> cell = PrivacyCellView::fromLayout();
        cell->detailCheck->setAction([this](Button& b) { detailUpdateStatus(b); });
        return cell;
    });
}

void PrivacyTopDetailController::reloadDetail() {
    // Made once, with no rows yet; the base reload that follows works on it.
    if (detailOutlineView && !detailDD) {
        detailDD = std::make_unique<PrivacyDetailDD>(std::vector<std::shared_ptr<FolderInfo>>{});
        detailOutlineView->setOutlineDataSource(detailDD.get());
        detailOutlineView->setOutlineDelegate(detailDD.get());
    }
    ModuleTopDetailController::reloadDetail();
}
