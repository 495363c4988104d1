/*
 * Moves the top pane between two screens by turning both names into child positions through
 * tabChildrenDict; at() throws for a name the table does not hold.
 */
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"

#include "app/Controller/Right/RightSplitController.hpp"

void RightTopTabSwitchController::rootTransitionChildren(const std::string& from, const std::string& to,
                                                         TransitionOptions option) {
    const auto& table = RightSplitController::tabChildrenDict;
    transition(child(table.at(from)), child(table.at(to)), option);
}
