/*
 * Switches between the pie of all kinds and the pane of one kind. The constructor adds the two
 * children in the order chilrenDict numbers them. rootTransitionChildren looks both names up
 * there, records the choice in the shared statics, then either reloads the kind pane or slides
 * between panes.
 */
#include "app/Controller/Right/Top/Duplicate/DuplicateTabSwitchController.hpp"

#include "app/Controller/Right/Top/Duplicate/All/DuplicateTopAllKindController.hpp"
#include "app/Controller/Right/Top/Duplicate/OtherKind/DuplicateTopKindController.hpp"

DuplicateTabSwitchController::DuplicateTabSwitchController() {
    addChild(std::make_unique<DuplicateTopAllKindController>());
    addChild(std::make_unique<DuplicateTopKindController>());
}

void DuplicateTabSwitchController::rootTransitionChildren(const std::string& fromName,
                                                          const std::string& toName,
                                                          const std::string& toKind,
                                                          TransitionOptions option) {
    // Copies: the caller passes currentToName itself, which changes below.
    const std::string from = fromName;
    const std::string to = toName;
    const auto leaving = chilrenDict.find(from);
    const auto showing = chilrenDict.find(to);
    if (leaving == chilrenDict.end() || showing == chilrenDict.end()) return;
    // Recorded before the reload below, because reloadCateData takes its kind from currentToKind:
    // going from Video to Music, the pane would otherwise filter for Video again.
    currentToKind = toKind;
    currentToName = to;
    ViewController* fromChild = child(static_cast<std::size_t>(leaving->second));
    ViewController* toChild = child(static_cast<std::size_t>(showing->second));
    if (from == to && from != "All") {
        if (auto* kind = dynamic_cast<DuplicateTopKindController*>(
                child(static_cast<std::size_t>(chilrenDict.at("Other Kind"))))) {
            // Set before reloadData, which shows the group at this row.
            kind->categoryRow = 0;
            kind->reloadCateData();
            kind->reloadData();
        }
        return;
    }
    if (fromChild && toChild) transition(fromChild, toChild, option);
}
