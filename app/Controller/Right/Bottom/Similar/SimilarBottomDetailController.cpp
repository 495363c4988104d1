/*
 * Fits the shared module detail bar to groups of similar photos: the figures come from
 * SimilarService, and cleaning goes through the whole-groups question with texts about photos.
 * When a clean is done, the emptied groups are pruned before the base class finishes its own work.
 */
#include "app/Controller/Right/Bottom/Similar/SimilarBottomDetailController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Similar/SimilarService.hpp"
#include "platform/appkit/TextField.hpp"

namespace {

const WholeGroupsQuestion::Texts everyPhoto = {
    "Every photo of 1 group is ticked: that shot will be gone in every size",
    "Every photo of %@ groups is ticked: those shots will be gone in every size", "Keep One Photo of Each"};

} // namespace

SimilarBottomDetailController::SimilarBottomDetailController()
    : ModuleBottomDetailController("Similar", SimilarService::cleanSimilar) {}

void SimilarBottomDetailController::updateSizeView() {
    view();
    showTotalSize(SimilarService::totalSize(), *totalSize);
}

void SimilarBottomDetailController::updateSelectItemNumberAndSize() {
    view();
    const auto [bytes, count] = SimilarService::calculateSizeAndNumber();
    showSelectItemNumberAndSize(bytes, count, *selectItemNumberAndSizeLabel);
}

bool SimilarBottomDetailController::cleanModule(std::int64_t module) {
    return cleanGroupsModule(module, everyPhoto, false, CleanPlan::Groups::lookalikes);
}

// A group with one photo left holds nothing similar any more.
void SimilarBottomDetailController::done(std::int64_t size, std::int64_t number) {
    // The threshold is the number of rows at which a group still goes: a group of three with two
    // photos cleaned has one left and is dropped, while one with two left stays.
    updateDeleteAfterCategory(SimilarService::moduleIndex, 1);
    ModuleBottomDetailController::done(size, number);
}
