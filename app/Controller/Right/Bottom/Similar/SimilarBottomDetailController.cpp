#include "app/Controller/Right/Bottom/Similar/SimilarBottomDetailController.hpp"

#include "app/Similar/SimilarService.hpp"
#include "platform/appkit/TextField.hpp"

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

// A group with one photo left holds nothing similar any more.
void SimilarBottomDetailController::done(std::int64_t size, std::int64_t number) {
    updateDeleteAfterCategory(SimilarService::moduleIndex, 1);
    ModuleBottomDetailController::done(size, number);
}
