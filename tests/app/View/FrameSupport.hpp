#pragma once
// Shared by the screen tests that open the whole frame: the module table as the built bundle ships
// it, the frame's two sides as the storyboard places them, and every scan state set back.

#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/app/View/ScreensSupport.hpp"

#include <optional>
#include <string>
#include <vector>

namespace screens {

// The table of the built bundle, whatever another test left in the live one; none, with `error`
// saying why, when it does not load.
inline std::optional<std::vector<Module>> shippedModules(std::string& error) {
    auto path = builtBundle().pathForResource("TidvelModules", "plist");
    auto table = path ? PropertyList::read(*path) : std::nullopt;
    return table ? AppModuleService::modulesFromPropertyList(*table, error) : std::nullopt;
}

inline RightSplitController* rightSplit(RootViewController& root) {
    return dynamic_cast<RightSplitController*>(
        root.child(RootViewController::chilrenDict.at("RightController")));
}

inline LeftTableViewController* leftList(RootViewController& root) {
    return dynamic_cast<LeftTableViewController*>(
        root.child(RootViewController::chilrenDict.at("LeftController"))->child(0));
}

// No scan running or done, and every module's screen at its overview.
inline void resetScanStates() {
    SystemStatusService::scanStatus = 0;
    for (auto& [key, state] : SystemStatusService::scanDict)
        state = 0;
    for (auto& [key, state] : RightSplitController::viewStatusDict)
        state = 0;
}

} // namespace screens
