#pragma once
// The container under the kind buttons of "Duplicate Detail": child 0 the pie of all kinds,
// child 1 the groups and files of one kind. Which pane and kind were chosen last is kept for the
// whole process, so the screen comes back as the user left it.

#include "platform/appkit/TabViewController.hpp"

#include <cstdint>
#include <map>
#include <string>

class DuplicateTabSwitchController : public TabViewController {
public:
    static inline const std::map<std::string, std::int64_t> chilrenDict = {{"All", 0}, {"Other Kind", 1}};
    // Main thread only.
    static inline std::string currentToName = "All";
    static inline std::string currentToKind;

    DuplicateTabSwitchController();

    // Records the kind and the pane, then slides from one pane to the other; between two kinds
    // the per-kind pane reloads in place from its first group. Names that are no pane do nothing.
    virtual void rootTransitionChildren(const std::string& from, const std::string& to,
                                        const std::string& toKind, TransitionOptions option);
};
