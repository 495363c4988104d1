#pragma once
// The bottom pane of the right split: the bottom halves of the 21 screens, and the way by which a
// module screen moves both panes between its overview and its detail.

#include "platform/appkit/TabViewController.hpp"

#include <string>

class RightBottomTabSwitchController : public TabViewController {
public:
    virtual void rootTransitionChildren(const std::string& from, const std::string& to,
                                        TransitionOptions option);
    // Both panes to the named screen, through the split that holds this pane; nothing outside one.
    virtual void transitionDetailOrOverview(const std::string& toName, TransitionOptions option);
};
