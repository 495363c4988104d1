#pragma once
// The top pane of the right split: the top halves of the 21 screens, at the positions of
// RightSplitController::tabChildrenDict.

#include "platform/appkit/TabViewController.hpp"

#include <string>

class RightTopTabSwitchController : public TabViewController {
public:
    // From one named screen to another; both names must be screen names.
    virtual void rootTransitionChildren(const std::string& from, const std::string& to,
                                        TransitionOptions option);
};
