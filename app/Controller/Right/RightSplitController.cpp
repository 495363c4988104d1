/*
 * Keeps the two right-hand panes on the same screen and remembers which one that is. Screen names
 * are the common key: tables built from kModules turn them into child positions, and
 * viewStatusDict records overview or detail per module. viewWillAppear must run first, since it
 * finds the two pane controllers that the transitions use. The clean-done screen goes round the
 * record, so that leaving it can return to the screen the module had before.
 */
#include "app/Controller/Right/RightSplitController.hpp"

#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/SplitView.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"

#include <QVBoxLayout>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

// The position is the module-table number, not the index in kModules: 1 and 5 are not used here,
// so the two drift apart after the first entry.
struct ModuleName {
    const char* name;
    int position;
};

// The order of the screens in the pane containers and of the name tests.
constexpr std::array<ModuleName, 10> kModules{{
    {"System Status", 0},
    {"Junk File", 2},
    {"Clutter", 3},
    {"LargeAndOld File", 4},
    {"Duplicate", 6},
    {"Similar", 7},
    {"Uninstall", 8},
    {"Shredder", 9},
    {"Extensions", 10},
    {"Privacy", 11},
}};

// Child positions come from the array index: "Clutter" at index 2 gets 4 for its overview and 5
// for its detail, though its module position is 3. The ten modules fill 0 to 19, which leaves 20
// for the clean-done screen. Reordering kModules therefore moves the screens expected in both
// containers.
std::map<std::string, int> makeTabChildren() {
    std::map<std::string, int> table;
    for (std::size_t k = 0; k < kModules.size(); ++k) {
        table[std::string(kModules[k].name) + " Overview"] = static_cast<int>(2 * k);
        table[std::string(kModules[k].name) + " Detail"] = static_cast<int>(2 * k + 1);
    }
    table["cleanDoneView"] = 20;
    return table;
}

std::map<std::string, int> makeViewStatus() {
    std::map<std::string, int> table;
    for (const auto& m : kModules)
        table[m.name] = 0;
    return table;
}

// The search resumes where the text was cut, so repeated matches go too. An empty search text
// would be found again without end and must not be passed.
std::string removeAll(std::string text, const std::string& what) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

} // namespace

// Both tables are filled during static initialisation; kModules is constexpr and so is ready
// before them.
std::map<std::string, int> RightSplitController::tabChildrenDict = makeTabChildren();
std::map<std::string, int> RightSplitController::viewStatusDict = makeViewStatus();

std::string RightSplitController::viewNumberConvertViewName(int toNumber) {
    for (const auto& m : kModules)
        if (m.position == toNumber) return m.name;
    return "None";
}

ViewController* RightSplitController::tabChild(ViewController* container, const std::string& name) {
    if (!container) return nullptr;
    const auto at = tabChildrenDict.find(name);
    if (at == tabChildrenDict.end()) return nullptr;
    return container->child(static_cast<std::size_t>(at->second));
}

// System Status also has position 0, so a caller cannot tell an unknown name from that module by
// the result.
int RightSplitController::viewNameConvertViewNumber(const std::string& toName) {
    for (const auto& m : kModules)
        if (toName == m.name) return m.position;
    return 0;
}

// "Clutter Overview" gives {0, "Clutter"} and "Clutter Detail" gives {1, "Clutter"}. A name with
// neither ending, such as "cleanDoneView", comes back whole with 1.
std::pair<int, std::string>
RightSplitController::stringDeleteOverviewOrDetail(const std::string& toName) const {
    if (toName.find("Overview") != std::string::npos) return {0, removeAll(toName, " Overview")};
    return {1, removeAll(toName, " Detail")};
}

// Assignment through [] adds an entry when the name is not a module, so only module screen names
// belong here.
void RightSplitController::viewStatusChangeStatus(const std::string& toName) {
    const auto [status, module] = stringDeleteOverviewOrDetail(toName);
    viewStatusDict[module] = status;
}

RightSplitController::RightSplitController() = default;

void RightSplitController::loadView() {
    auto* root = new QWidget();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    horizontalSplitView = new SplitView(root);
    layout->addWidget(horizontalSplitView);
    setView(root);
}

void RightSplitController::viewWillAppear() {
    ViewController::viewWillAppear();
    // The panes must be there: a frame without them cannot show a single screen.
    if (!horizontalSplitView || children().size() < 2) {
        std::fprintf(stderr, "RightSplitController: the split view or one of its two panes is missing\n");
        std::abort();
    }
    // A child of another type becomes null here, which is why later uses of the two pointers test
    // them first.
    rightTopController = dynamic_cast<RightTopTabSwitchController*>(child(chilrenDict.at("TopController")));
    rightBottomController =
        dynamic_cast<RightBottomTabSwitchController*>(child(chilrenDict.at("BottomController")));
    // The top pane comes first so that it gets splitter index 0, which the stretch factors below
    // rely on. A view already in the splitter is not added again on later appearances.
    for (ViewController* pane : {static_cast<ViewController*>(rightTopController),
                                 static_cast<ViewController*>(rightBottomController)}) {
        if (pane && pane->view()->parentWidget() != horizontalSplitView)
            horizontalSplitView->addWidget(pane->view());
    }
    if (horizontalSplitView->count() == 2 && !panesSized_) {
        // The top pane holds the module picture and lists and takes what the window gains; the
        // bottom one is the bar of buttons.
        panesSized_ = true;
        horizontalSplitView->setStretchFactor(0, 1);
        horizontalSplitView->setStretchFactor(1, 0);
        horizontalSplitView->setSizes({520, bottomPaneHeight});
    }
    if (rightTopController) rightTopController->viewWillAppear();
    if (rightBottomController) rightBottomController->viewWillAppear();
}

// Both panes need the name of the screen they leave, so the current names are overwritten only
// after the two transitions.
void RightSplitController::leftViewTransitionRightTopAndBottomView(const std::string& toName,
                                                                   TransitionOptions topOption,
                                                                   TransitionOptions bottomOption) {
    if (rightTopController)
        rightTopController->rootTransitionChildren(currentRightTopController, toName, topOption);
    if (rightBottomController)
        rightBottomController->rootTransitionChildren(currentRightBottomController, toName, bottomOption);
    currentRightTopController = toName;
    currentRightBottomController = toName;
    viewStatusChangeStatus(toName);
}

void RightSplitController::rightBottomViewTransitionRightTopAndBottomView(const std::string& toName,
                                                                          TransitionOptions option) {
    leftViewTransitionRightTopAndBottomView(toName, option, option);
}

void RightSplitController::cleanDoneViewTransition(bool to, std::int64_t moduleIndex, std::int64_t cleanSize,
                                                   std::int64_t) {
    if (to) {
        // Set before the transition, because the clean-done screen reads these statics when it
        // appears.
        RightTopCleanDoneViewController::cleanSize = cleanSize;
        RightTopCleanDoneViewController::moduleIndex = moduleIndex;
        if (rightTopController)
            rightTopController->rootTransitionChildren(currentRightTopController, "cleanDoneView",
                                                       TransitionOptions::slideLeft);
        if (rightBottomController)
            rightBottomController->rootTransitionChildren(currentRightBottomController, "cleanDoneView",
                                                          TransitionOptions::slideLeft);
        currentRightTopController = currentRightBottomController = "cleanDoneView";
        return;
    }
    // With moduleIndex 3 and a recorded status of 1 this builds "Clutter Detail"; a status of 0 or
    // a missing record gives the overview. The record itself is left unchanged.
    const std::string module = viewNumberConvertViewName(static_cast<int>(moduleIndex));
    const auto status = viewStatusDict.find(module);
    const std::string back =
        module + (status == viewStatusDict.end() || status->second == 0 ? " Overview" : " Detail");
    currentRightBottomController = currentRightTopController = back;
    if (rightTopController)
        rightTopController->rootTransitionChildren("cleanDoneView", back, TransitionOptions::slideRight);
    if (rightBottomController)
        rightBottomController->rootTransitionChildren("cleanDoneView", back, TransitionOptions::slideRight);
}
