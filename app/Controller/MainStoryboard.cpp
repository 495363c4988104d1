/*
 * Puts together the application's windows, their controller trees and the main menu in code. The
 * main window's root gets the left list first and the right split second; the split holds a top
 * and a bottom container, filled in step from one list of screen names, so that one index means
 * the same screen in both. makeScreen is where a name becomes a pair of controllers, and it has to
 * know the names that the left list puts together. Menu items call the delegate through a plain
 * pointer, so the delegate must outlive the menu.
 */
#include "app/Controller/MainStoryboard.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/AppDelegate.hpp"
#include "app/Controller/Configure-Settings/DuplicateAndSimilarController.hpp"
#include "app/Controller/First-Start/LaunchController.hpp"

#include "app/Controller/Left/LeftTabSwitchController.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/Right/Bottom/CleanDone/RightBottomCleanDoneViewController.hpp"
#include "app/Controller/Right/Bottom/Clutter/ClutterBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Clutter/ClutterBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/Duplicate/DuplicateBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Duplicate/DuplicateBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/Extensions/ExtensionsBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Extensions/ExtensionsBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/JunkFile/JunkFileBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/LargeAndOldFile/LargeAndOldFileBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/LargeAndOldFile/LargeAndOldFileBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/ModuleBottomOverviewController.hpp"
#include "app/Controller/Right/Bottom/Privacy/PrivacyBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Privacy/PrivacyBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/Shredder/ShredderBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Shredder/ShredderBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/Similar/SimilarBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Similar/SimilarBottomOverViewController.hpp"
#include "app/Controller/Right/Bottom/SystemStatus/StatusBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/SystemStatus/StatusBottomOverviewController.hpp"
#include "app/Controller/Right/Bottom/Uninstall/UninstallBottomDetailController.hpp"
#include "app/Controller/Right/Bottom/Uninstall/UninstallBottomOverViewController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"
#include "app/Controller/Right/Top/Clutter/ClutterTopDetailController.hpp"
#include "app/Controller/Right/Top/Clutter/ClutterTopOverviewController.hpp"
#include "app/Controller/Right/Top/Duplicate/DuplicateTopDetailController.hpp"
#include "app/Controller/Right/Top/Duplicate/DuplicateTopOverviewController.hpp"
#include "app/Controller/Right/Top/Extensions/ExtensionsTopDetailController.hpp"
#include "app/Controller/Right/Top/Extensions/ExtensionsTopOverviewController.hpp"
#include "app/Controller/Right/Top/JunkFile/JunkFileTopDetailController.hpp"
#include "app/Controller/Right/Top/JunkFile/JunkFileTopOverviewController.hpp"
#include "app/Controller/Right/Top/LargeAndOldFile/LargeAndOldFileTopDetailController.hpp"
#include "app/Controller/Right/Top/LargeAndOldFile/LargeAndOldFileTopOverviewController.hpp"
#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"
#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"
#include "app/Controller/Right/Top/Privacy/PrivacyTopDetailController.hpp"
#include "app/Controller/Right/Top/Privacy/PrivacyTopOverviewController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/Controller/Right/Top/Shredder/ShredderTopDetailController.hpp"
#include "app/Controller/Right/Top/Shredder/ShredderTopOverviewController.hpp"
#include "app/Controller/Right/Top/Similar/SimilarTopDetailController.hpp"
#include "app/Controller/Right/Top/Similar/SimilarTopOverviewController.hpp"
#include "app/Controller/Right/Top/SystemStatus/StatusTopDetailController.hpp"
#include "app/Controller/Right/Top/SystemStatus/StatusTopOverviewContoller.hpp"
#include "app/Controller/Right/Top/Uninstall/UninstallTopDetailController.hpp"
#include "app/Controller/Right/Top/Uninstall/UninstallTopOverviewController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Bundle.hpp"

#include <vector>

namespace {

// Both suffixes begin with a space, so cutting one off leaves the bare module name. The left list
// adds the same two endings when it names a screen.
const std::string overviewSuffix = " Overview";
const std::string detailSuffix = " Detail";

// The length is compared first: for a text shorter than the suffix, the subtraction would wrap
// round and compare would throw. "Junk File Overview" has 18 characters and the suffix 9, so the
// comparison starts at position 9.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The two halves of one screen. A module's own screens take the place of the base screens, which
// every module shows until then.
std::pair<std::unique_ptr<ViewController>, std::unique_ptr<ViewController>>
makeScreen(const std::string& name) {
    // Names are matched in full, spaces and capitals included. A name spelt differently here
    // raises no error: it falls through to the base screens at the end.
    if (name == "System Status Overview")
        return {std::make_unique<StatusTopOverviewContoller>(),
                std::make_unique<StatusBottomOverviewController>()};
    // In each pair the first controller is for the top pane and the second for the bottom one.
    // Both are plain ViewController pointers to the caller, so a swapped pair would still compile.
    if (name == "System Status Detail")
        return {std::make_unique<StatusTopDetailController>(),
                std::make_unique<StatusBottomDetailController>()};
    if (name == "Junk File Overview")
        return {std::make_unique<JunkFileTopOverviewController>(),
                std::make_unique<JunkFileBottomOverViewController>()};
    if (name == "Junk File Detail")
        return {std::make_unique<JunkFileTopDetailController>(),
                std::make_unique<JunkFileBottomDetailController>()};
    if (name == "Clutter Overview")
        return {std::make_unique<ClutterTopOverviewController>(),
                std::make_unique<ClutterBottomOverViewController>()};
    if (name == "Clutter Detail")
        return {std::make_unique<ClutterTopDetailController>(),
                std::make_unique<ClutterBottomDetailController>()};
    // The spelling "LargeAndOld File", with its single space, is part of the key and must match
    // the module name used by the list and the screen table.
    if (name == "LargeAndOld File Overview")
        return {std::make_unique<LargeAndOldFileTopOverviewController>(),
                std::make_unique<LargeAndOldFileBottomOverViewController>()};
    if (name == "LargeAndOld File Detail")
        return {std::make_unique<LargeAndOldFileTopDetailController>(),
                std::make_unique<LargeAndOldFileBottomDetailController>()};
    if (name == "Uninstall Overview")
        return {std::make_unique<UninstallTopOverviewController>(),
                std::make_unique<UninstallBottomOverViewController>()};
    if (name == "Uninstall Detail")
        return {std::make_unique<UninstallTopDetailController>(),
                std::make_unique<UninstallBottomDetailController>()};
    if (name == "Duplicate Overview")
        return {std::make_unique<DuplicateTopOverviewController>(),
                std::make_unique<DuplicateBottomOverViewController>()};
    if (name == "Duplicate Detail")
        return {std::make_unique<DuplicateTopDetailController>(),
                std::make_unique<DuplicateBottomDetailController>()};
    if (name == "Extensions Overview")
        return {std::make_unique<ExtensionsTopOverviewController>(),
                std::make_unique<ExtensionsBottomOverViewController>()};
    if (name == "Extensions Detail")
        return {std::make_unique<ExtensionsTopDetailController>(),
                std::make_unique<ExtensionsBottomDetailController>()};
    if (name == "Shredder Overview")
        return {std::make_unique<ShredderTopOverviewController>(),
                std::make_unique<ShredderBottomOverViewController>()};
    if (name == "Shredder Detail")
        return {std::make_unique<ShredderTopDetailController>(),
                std::make_unique<ShredderBottomDetailController>()};
    if (name == "Similar Overview")
        return {std::make_unique<SimilarTopOverviewController>(),
                std::make_unique<SimilarBottomOverViewController>()};
    if (name == "Similar Detail")
        return {std::make_unique<SimilarTopDetailController>(),
                std::make_unique<SimilarBottomDetailController>()};
    if (name == "Privacy Overview")
        return {std::make_unique<PrivacyTopOverviewController>(),
                std::make_unique<PrivacyBottomOverViewController>()};
    if (name == "Privacy Detail")
        return {std::make_unique<PrivacyTopDetailController>(),
                std::make_unique<PrivacyBottomDetailController>()};
    // This screen belongs to no module and has neither suffix. It must be caught before the
    // fallback below, which would cut seven characters off its name and build a detail screen.
    if (name == "cleanDoneView")
        return {std::make_unique<RightTopCleanDoneViewController>(),
                std::make_unique<RightBottomCleanDoneViewController>()};
    // The fallback for an overview not listed above. The base controllers learn their module from
    // the name: "Sample Overview" gives them "Sample".
    if (endsWith(name, overviewSuffix)) {
        const std::string module = name.substr(0, name.size() - overviewSuffix.size());
        return {std::make_unique<ModuleTopOverviewController>(module),
                std::make_unique<ModuleBottomOverviewController>(module)};
    }
    // Whatever is left is taken to be a detail screen, and the last seven characters are cut
    // without a check, so a name that gets here must end in " Detail". "Sample Detail" gives
    // "Sample".
    const std::string module = name.substr(0, name.size() - detailSuffix.size());
    return {
        std::make_unique<ModuleTopDetailController>(module, ModuleTopDetailController::Parts::listsOnly()),
        std::make_unique<ModuleBottomDetailController>(module)};
}

// Creates the controllers of every screen at once, not when a screen is first shown, so their
// constructors all run while the main window is being built.
std::unique_ptr<RightSplitController> makeRightSplit() {
    auto split = std::make_unique<RightSplitController>();
    // addChild hands back the controller just added, so the cast to its own type is sound. The top
    // container goes in first and becomes child 0 of the split; the bottom one becomes child 1.
    auto* top = static_cast<RightTopTabSwitchController*>(
        split->addChild(std::make_unique<RightTopTabSwitchController>()));
    auto* bottom = static_cast<RightBottomTabSwitchController*>(
        split->addChild(std::make_unique<RightBottomTabSwitchController>()));
    // Turns the dictionary from name to index round into a list ordered by index. With A at 1 and
    // B at 0, the list is B, A. The indexes must run from 0 to the size less one, each used once:
    // a larger one would write past the end of the vector, and a repeated one would leave an empty
    // name.
    std::vector<std::string> names(RightSplitController::tabChildrenDict.size());
    for (const auto& [name, index] : RightSplitController::tabChildrenDict)
        names[static_cast<std::size_t>(index)] = name;
    // Children are added in index order, not in the dictionary's own order, so a screen's number
    // in the dictionary is also its position in both containers.
    for (const std::string& name : names) {
        auto [upper, lower] = makeScreen(name);
        // Both halves are added in the same pass. Adding to one container alone would shift every
        // later pair, and the panes would show halves of different screens.
        top->addChild(std::move(upper));
        bottom->addChild(std::move(lower));
    }
    return split;
}

} // namespace

// Builds the window, its controller tree and the window controller, and gives the whole to the
// caller. Nothing here shows the window.
std::unique_ptr<mainWindowController> MainStoryboard::instantiateMainWindow() {
    auto window = std::make_unique<Window>("mainWindow");
    window->resize(1080, 720);
    // Tall enough for every row of the module list.
    window->setMinimumSize(900, 700);
    // The order and depth of this tree are relied on elsewhere: the list finds the root two
    // parents up, and looks for the right split at index 1 when the root's dictionary has no entry
    // for it.
    auto root = std::make_unique<RootViewController>();
    root->addChild(std::make_unique<LeftTabSwitchController>())
        ->addChild(std::make_unique<LeftTableViewController>());
    root->addChild(makeRightSplit());
    // The window moves into its controller here and the local pointer is null afterwards, which is
    // why the content is set through contentWindow.
    auto controller = std::make_unique<mainWindowController>(std::move(window));
    controller->contentWindow()->setContentViewController(std::move(root));
    return controller;
}

std::unique_ptr<Window> MainStoryboard::instantiateLaunchWindow() {
    auto window = std::make_unique<Window>(launchWindowIdentifier());
    window->resize(LaunchController::width, LaunchController::height);
    // Pins the smallest and largest size to the same values, so the user cannot resize the window.
    // LaunchController lays out its view for these same constants.
    window->setFixedSize(LaunchController::width, LaunchController::height);
    window->setContentViewController(std::make_unique<LaunchController>());
    return window;
}

// Returns null for an identifier it does not know, so callers have to test the result.
std::unique_ptr<Window> MainStoryboard::instantiateWindow(const std::string& identifier) {
    // The launch window's identifier depends on the bundle, so it is worked out and compared at
    // run time rather than written as a constant.
    if (identifier == launchWindowIdentifier()) return instantiateLaunchWindow();
    if (identifier == "Configure") {
        auto window = std::make_unique<Window>("Configure");
        window->resize(DuplicateAndSimilarController::width, DuplicateAndSimilarController::height);
        window->setFixedSize(DuplicateAndSimilarController::width, DuplicateAndSimilarController::height);
        window->setContentViewController(std::make_unique<DuplicateAndSimilarController>());
        return window;
    }
    return nullptr;
}

// The edition comes from the "File Name" entry of the main bundle's information dictionary. An
// entry of "Sample" gives "SampleLaunchWindow"; with no entry, or one without a string value, the
// result is plain "LaunchWindow". The window is created and looked up under this same name, so
// both uses stay in step.
std::string MainStoryboard::launchWindowIdentifier() {
    std::string edition;
    if (const PropertyList* name = Bundle::main().objectForInfoDictionaryKey("File Name"))
        edition = name->stringValue().value_or("");
    return edition + "LaunchWindow";
}

std::unique_ptr<Menu> MainStoryboard::instantiateMainMenu(AppDelegate& delegate) {
    const std::string edition = AppModuleService::fileName();
    auto menu = std::make_unique<Menu>(edition);
    // The handlers copy this pointer rather than refer to the parameter, which no longer exists
    // once the function returns.
    AppDelegate* d = &delegate;
    // Adds an item by its text key, not by a finished title, so that its text can follow a change
    // of the interface language.
    auto add = [](Menu& into, const char* key, MenuItem::Action action) {
        return UIUtil::addLocalizedItem(into, key, std::move(action));
    };
    add(*menu, "%@ Home Page", [d](MenuItem& item) { d->homeAction(&item); });
    add(*menu, "Products", [d](MenuItem& item) { d->productAction(&item); });
    add(*menu, "Check for Updates...", [d](MenuItem& item) { d->checkForUpdateAction(&item); });
    menu->addSeparator();

    // Has an empty action because it only opens a submenu, as does the Language item below.
    auto* configure = add(*menu, "Configure", {});
    auto* configureMenu = new Menu("Configure");
    auto* language = add(*configureMenu, "Language", {});
    // Each language under its own name, whatever the interface language.
    auto* languages = new Menu("Language");
    // The six entries share one handler. It is passed the clicked item, which is how
    // languageAction can tell them apart.
    for (const char* title : {"English", "日本語", "français", "Español", "Deutsch", "繁體中文"})
        languages->addItem(title, [d](MenuItem& item) { d->languageAction(&item); });
    // Marks the current language once now and again at each opening, so the mark follows a change
    // made after the menu was built.
    d->markCurrentLanguage(*languages);
    languages->setWillOpen([d](Menu& opening) { d->markCurrentLanguage(opening); });
    // The menus are joined from the inside out: the languages to their item in the Configure menu
    // here, then that menu to its item in the main one.
    configureMenu->setSubmenu(languages, language);
    add(*configureMenu, "Settings...", [d](MenuItem& item) { d->configureAction(&item); });
    menu->setSubmenu(configureMenu, configure);
    menu->addSeparator();

    add(*menu, "Help", [d](MenuItem& item) { d->helpAction(&item); });
    add(*menu, "Support", [d](MenuItem& item) { d->supportAction(&item); });
    add(*menu, "Send Feedback", [d](MenuItem& item) { d->feedbackAction(&item); });
    // Added by a fixed title, without a text key, as this name stays the same in every language.
    menu->addItem("Facebook", [d](MenuItem& item) { d->fackbookAction(&item); });
    menu->addSeparator();
    // Quits through the shared application object, so this handler needs no pointer to the
    // delegate.
    add(*menu, "Quit %@", [](MenuItem&) { Application::shared().terminate(); });
    // The interface language may have changed since the menu last opened.
    menu->setWillOpen([](Menu& opening) { UIUtil::localizeMenu(opening); });
    return menu;
}
