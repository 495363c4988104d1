/*
 * Fits the shared detail bar to duplicates, where the bytes freed are not simply the sum of the
 * ticked rows. A click on Clean stores the ticked files in cleaning_ before the engine starts, and
 * done() later works out the freed size from that list. The select label uses the same measure, so
 * the promise before a clean and the result after it agree.
 */
#include "app/Controller/Right/Bottom/Duplicate/DuplicateBottomDetailController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/Duplicate/DuplicateTabSwitchController.hpp"
#include "app/Controller/Right/Top/Duplicate/DuplicateTopDetailController.hpp"
#include "app/Controller/Right/Top/Duplicate/OtherKind/DuplicateTopKindController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Services.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TextField.hpp"

namespace {

// Returns a copy of the module's categories, or an empty list when the index is past the end or
// the categories are not set.
std::vector<Category> groups() {
    const auto& modules = AppModuleService::appModules();
    if (static_cast<std::size_t>(DuplicateService::moduleIndex) >= modules.size()) return {};
    const auto& c = modules[static_cast<std::size_t>(DuplicateService::moduleIndex)].categories;
    return c ? *c : std::vector<Category>{};
}

const WholeGroupsQuestion::Texts everyCopy = {"Every copy of 1 group is ticked: that file will be gone",
                                              "Every copy of %@ groups is ticked: those files will be gone",
                                              "Keep One Copy of Each"};

} // namespace

DuplicateBottomDetailController::DuplicateBottomDetailController()
    : ModuleBottomDetailController("Duplicate", [this](std::shared_ptr<CleanProtocol> receiver) {
          // The base constructor receives this lambda before cleaning_ is built, which works
          // because it is stored there and run on a click. Reading the ticks first lets done()
          // size the files as they were asked for, not as the list stands at the end.
          cleaning_ = DuplicateService::tickedFiles(groups());
          return DuplicateService::cleanDuplicate(std::move(receiver));
      }) {}

void DuplicateBottomDetailController::updateSelectItemNumberAndSize() {
    view();
    const auto [bytes, count] = Services::calculateModuleSizeAndNumber(moduleIndex);
    (void)bytes;
    // The shared calculation supplies just the count; the bytes come from freedSize().
    showSelectItemNumberAndSize(DuplicateService::freedSize(groups()), count, *selectItemNumberAndSizeLabel);
}

bool DuplicateBottomDetailController::cleanModule(std::int64_t module) {
    return cleanGroupsModule(module, everyCopy, true, CleanPlan::Groups::copies);
}

DuplicateTopKindController* DuplicateBottomDetailController::kindPane() const {
    // Each step down is a checked cast, so a missing frame or another kind of controller in a slot
    // ends in null.
    auto* frame = dynamic_cast<DuplicateTopDetailController*>(
        RightSplitController::tabChild(rightTopTabSwitchController, "Duplicate Detail"));
    auto* kinds = frame ? dynamic_cast<DuplicateTabSwitchController*>(frame->child(0)) : nullptr;
    return kinds ? dynamic_cast<DuplicateTopKindController*>(kinds->child(1)) : nullptr;
}

void DuplicateBottomDetailController::updateTopView() {
    if (DuplicateTopKindController* pane = kindPane()) {
        pane->reloadCateData();
        pane->reloadData();
    }
}

// Takes the place of the base ending and passes on the freed size instead of the engine's. Its
// callers in the base have already hidden the progress bar.
void DuplicateBottomDetailController::done(std::int64_t size, std::int64_t number) {
    (void)size;
    view();
    // What the clean freed, each file once: the engine counts every removed link.
    const std::int64_t freed = DuplicateService::freedSize(cleaning_);
    cleaning_.clear();
    if (reScanBtn && cleanBtn) cleanDone(*reScanBtn, *cleanBtn, *totalSize);
    // The list is trimmed before the labels and the pane are refreshed, so they show what is left.
    updateDeleteAfterCategory(moduleIndex, 1);
    updateSizeView();
    updateSelectItemNumberAndSize();
    updateTopView();
    // A clean may end while another module is shown; the list is then up to date, but the panes
    // stay where they are.
    if (!determineCurrentView(moduleIndex) || !rightBottomTabSwitchController) return;
    if (auto* split = dynamic_cast<RightSplitController*>(rightBottomTabSwitchController->parent()))
        split->cleanDoneViewTransition(true, moduleIndex, freed, number);
}
