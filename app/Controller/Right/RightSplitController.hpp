#pragma once
// The right side of the main window and the navigation vocabulary of the whole frame: module
// names, the 21 screen names and their child positions in the two pane containers, and the record
// of whether each module last showed its overview or its detail.

#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/ViewController.hpp"

#include <QPointer>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class RightBottomTabSwitchController;
class RightTopTabSwitchController;
class SplitView;

class RightSplitController : public ViewController {
public:
    RightSplitController();

    // Both panes' position among this controller's children.
    static inline std::map<std::string, int> chilrenDict{{"TopController", 0}, {"BottomController", 1}};
    // Screen name to child position in both pane containers.
    static std::map<std::string, int> tabChildrenDict;
    // The screen of that name in a pane container; null when there is no container or no such screen.
    static ViewController* tabChild(ViewController* container, const std::string& name);
    // Module name to 0 (overview current) or 1 (detail current).
    static std::map<std::string, int> viewStatusDict;

    // Module-table position to module name; "None" for any other number.
    static std::string viewNumberConvertViewName(int toNumber);
    // Module name to module-table position; 0 for anything that is not exactly a module name.
    static int viewNameConvertViewNumber(const std::string& toName);

    // (0, module name) for an overview screen name, (1, the name without " Detail") otherwise.
    std::pair<int, std::string> stringDeleteOverviewOrDetail(const std::string& toName) const;
    void viewStatusChangeStatus(const std::string& toName);

    // Both panes to a screen, each with its own slide, as the left list asks.
    virtual void leftViewTransitionRightTopAndBottomView(const std::string& toName,
                                                         TransitionOptions topOption,
                                                         TransitionOptions bottomOption);
    // Both panes to a screen with one slide, as a module screen asks.
    virtual void rightBottomViewTransitionRightTopAndBottomView(const std::string& toName,
                                                                TransitionOptions option);
    // Into the clean-done screen (to true) after a clean, or back to the cleaned module's screen.
    virtual void cleanDoneViewTransition(bool to, std::int64_t moduleIndex, std::int64_t cleanSize,
                                         std::int64_t cleanNumber);

    // Links the panes each time the view is about to be shown.
    void viewWillAppear() override;

    QPointer<SplitView> horizontalSplitView;
    std::string currentRightTopController = "System Status Overview";
    std::string currentRightBottomController = "System Status Overview";
    RightTopTabSwitchController* rightTopController = nullptr;
    RightBottomTabSwitchController* rightBottomController = nullptr;

    // The height of the bottom pane, which keeps it as the window grows.
    static constexpr int bottomPaneHeight = 150;

protected:
    void loadView() override;

private:
    bool panesSized_ = false;
};
