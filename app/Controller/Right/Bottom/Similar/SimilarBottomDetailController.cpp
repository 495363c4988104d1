#include "app/Controller/Right/Bottom/Similar/SimilarBottomDetailController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Duplicate/DuplicateLastCopies.hpp"
#include "app/Similar/SimilarService.hpp"
#include "app/View/WholeGroupsQuestion.hpp"
#include "platform/appkit/TextField.hpp"

namespace {

std::vector<Category>* moduleGroups() {
    auto& modules = AppModuleService::appModules();
    if (static_cast<std::size_t>(SimilarService::moduleIndex) >= modules.size()) return nullptr;
    auto& c = modules[static_cast<std::size_t>(SimilarService::moduleIndex)].categories;
    return c ? &*c : nullptr;
}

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
    std::vector<Category>* all = moduleGroups();
    const std::vector<std::size_t> losing =
        all ? DuplicateLastCopies::groupsLosingEveryCopy(*all) : std::vector<std::size_t>{};
    if (losing.empty()) return ModuleBottomDetailController::cleanModule(module);
    switch (WholeGroupsQuestion::ask(losing.size(), everyPhoto)) {
    case WholeGroupsQuestion::Answer::keepFirst:
        DuplicateLastCopies::keepFirstCopy(*all, losing);
        updateSelectItemNumberAndSize();
        updateTopView();
        return true;
    case WholeGroupsQuestion::Answer::removeAll:
        return true;
    case WholeGroupsQuestion::Answer::cancel:
        break;
    }
    return false;
}

// A group with one photo left holds nothing similar any more.
void SimilarBottomDetailController::done(std::int64_t size, std::int64_t number) {
    updateDeleteAfterCategory(SimilarService::moduleIndex, 1);
    ModuleBottomDetailController::done(size, number);
}
