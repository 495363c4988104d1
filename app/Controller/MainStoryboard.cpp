#include "app/Controller/MainStoryboard.hpp"

#include "app/Controller/Left/LeftTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Bundle.hpp"

namespace {

std::unique_ptr<RightSplitController> makeRightSplit() {
    auto split = std::make_unique<RightSplitController>();
    auto* top = static_cast<RightTopTabSwitchController*>(
        split->addChild(std::make_unique<RightTopTabSwitchController>()));
    auto* bottom = static_cast<RightBottomTabSwitchController*>(
        split->addChild(std::make_unique<RightBottomTabSwitchController>()));
    for (std::size_t i = 0; i < RightSplitController::tabChildrenDict.size(); ++i) {
        top->addChild(std::make_unique<ViewController>());
        bottom->addChild(std::make_unique<ViewController>());
    }
    return split;
}

} // namespace

std::unique_ptr<mainWindowController> MainStoryboard::instantiateMainWindow() {
    auto window = std::make_unique<Window>("mainWindow");
    window->resize(1000, 660);
    window->setMinimumSize(900, 600);
    auto root = std::make_unique<RootViewController>();
    root->addChild(std::make_unique<LeftTabSwitchController>())->addChild(std::make_unique<ViewController>());
    root->addChild(makeRightSplit());
    auto controller = std::make_unique<mainWindowController>(std::move(window));
    controller->contentWindow()->setContentViewController(std::move(root));
    return controller;
}

std::unique_ptr<Window> MainStoryboard::instantiateLaunchWindow() {
    return nullptr;
}

std::string MainStoryboard::launchWindowIdentifier() {
    std::string edition;
    if (const PropertyList* name = Bundle::main().objectForInfoDictionaryKey("File Name"))
        edition = name->stringValue().value_or("");
    return edition + "LaunchWindow";
}
