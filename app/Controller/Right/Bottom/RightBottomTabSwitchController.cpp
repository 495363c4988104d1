/*
 * Turns screen names into this pane's children to switch between them, and passes a move of both
 * panes up to the split.
 */
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"

#include "app/Controller/Right/RightSplitController.hpp"

// Both names have to be keys of tabChildrenDict, which gives the child's position for each.
void RightBottomTabSwitchController::rootTransitionChildren(const std::string& from, const std::string& to,
                                                            TransitionOptions option) {
    const auto& table = RightSplitController::tabChildrenDict;
    transition(child(table.at(from)), child(table.at(to)), option);
}

void RightBottomTabSwitchController::transitionDetailOrOverview(const std::string& toName,
                                                                TransitionOptions option) {
    if (auto* split = dynamic_cast<RightSplitController*>(parent()))
        split->rightBottomViewTransitionRightTopAndBottomView(toName, option);
}
