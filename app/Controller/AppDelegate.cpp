/*
 * Wires the application together at launch and then answers its menu and status item actions.
 * applicationDidFinishLaunching starts reporting first, installs the quit and running-program
 * checks, then builds the status menu, the popover and the event monitor, whose callbacks lead
 * back into this object. The web link actions share one path: a setting key goes through link to
 * get its text, and openLink hands that to the desktop. The two language methods share
 * lastMenuItem, which remembers the checked item so that the next choice can clear it.
 */
#include "app/Controller/AppDelegate.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/Bottom/RunningBrowserCheck.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/StatusView/EventMonitor.hpp"
#include "app/Controller/StatusView/StatusViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/Privacy/PrivacyService.hpp"
#include "app/SettingInfo.hpp"
#include "app/SwitchLanguageService.hpp"
#include "app/System.hpp"
#include "app/Uninstall/UninstallService.hpp"
#include "app/UsageEvent.hpp"
#include "app/UsageReporter.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/MenuItem.hpp"
#include "platform/appkit/Popover.hpp"
#include "platform/appkit/StatusItem.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/reporting/ReportingKit.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

const char* const launchedKey = "HasLaunchedOnce";

// The title is compared with a menu item's title, and the code is what SwitchLanguageService takes
// and what a language folder's base name is compared with. A title that differs from its menu item
// in a single character no longer matches.
struct Language {
    const char* title;
    const char* code;
};
// Each language under its own name, in the order the titles are tested.
constexpr Language languages[] = {{"English", "en"}, {"日本語", "ja"},  {"français", "fr"},
                                  {"Español", "es"}, {"Deutsch", "de"}, {"繁體中文", "zh-Hant"}};

} // namespace

AppDelegate::AppDelegate()
    : statusItem(std::make_unique<StatusItem>(30)), popover(std::make_unique<Popover>()),
      dockMenu(std::make_unique<Menu>("MyMenu")) {}

AppDelegate::~AppDelegate() {
    // This callback captures the delegate, so it has to be gone before the delegate is.
    Application::shared().setShouldTerminate(nullptr);
    if (eventMonitor) eventMonitor->stop();
    // Members are destroyed in reverse order of declaration, so statusContent_ goes before
    // popover. Detaching it here keeps the popover from holding a pointer to a destroyed
    // controller.
    popover->setContentViewController(nullptr);
}

std::string AppDelegate::dataFolder() {
    std::string folder;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when no host root is set and its value is an absolute path. With
    // "/data" the result starts with "/data/"; a relative "data" is ignored and the folder under
    // the home directory is used.
    if (HostPaths::root().empty() && xdg && *xdg == '/')
        folder = xdg;
    else
        folder = HostPaths::homeDirectory() + "/.local/share";
    return folder + "/" + Bundle::main().bundleIdentifier().value_or(AppModuleService::fileName());
}

void AppDelegate::applicationDidFinishLaunching() {
    // Comes first because checkFirstTimeLaunch below already logs an event through the kit.
    ReportingKit::start(dataFolder(), {ReportingKit::Module::CrashReporter});
    Application::shared().setShouldTerminate([this] { return applicationShouldTerminate(); });
    // The Privacy cleans refuse a browser that runs, however they are started.
    PrivacyService::setRunningCheck(RunningBrowserCheck::isRunning);
    // Nor does an uninstall remove an application that runs.
    UninstallService::setRunningPrograms(RunningBrowserCheck::runningPrograms);
    checkFirstTimeLaunch();

    UIUtil::addLocalizedItem(*applicationDockMenu(), "Open %@",
                             [this](MenuItem&) { applicationShouldHandleReopen(false); });
    // The Mac's dock adds its own Quit under the application's items; the status item's menu
    // stands in for the dock here.
    statusMenu_ = std::make_unique<Menu>();
    // The same item objects go into both menus, not copies of them, so dockMenu must have its
    // items before this loop runs.
    for (MenuItem* item : dockMenu->itemArray())
        statusMenu_->addAction(item);
    statusMenu_->addSeparator();
    UIUtil::addLocalizedItem(*statusMenu_, "Quit %@", [](MenuItem&) { Application::shared().terminate(); });
    // Texts are localised again each time the menu opens, so it follows a language switch made
    // since the last time.
    statusMenu_->setWillOpen([](Menu& opening) { UIUtil::localizeMenu(opening); });
    statusItem->setMenu(statusMenu_.get());

    statusItem->setImage("Status");
    statusItem->setAction([this](StatusItem&) { togglePopover(statusItem.get()); });

    // The delegate owns the controller, and the popover is given only a plain pointer to it.
    statusContent_ = std::make_unique<StatusViewController>("StatusViewController", nullptr);
    popover->setContentViewController(statusContent_.get());

    // The monitor lives in the delegate and goes with it, so its handler may use the delegate.
    eventMonitor = std::make_unique<EventMonitor>(EventTypeMaskLeftMouseDown, [this](const MonitoredEvent*) {
        if (popover->isShown()) closePopover(nullptr);
    });
    eventMonitor->start();

    // While the status item shows, closing the windows leaves the application running: the item
    // brings them back. Without one nothing could, and the last window closed ends it.
    Application::shared().setQuitsWhenLastWindowCloses(!statusItem->isVisible());

    // The first start greets the user once the main window is up.
    if (firstLaunch_) {
        // Posted to the main queue, so it runs after this method has returned. It captures nothing
        // and looks the window up again at that time; a missing window or another kind of content
        // controller simply means no greeting.
        DispatchQueue::main().async([] {
            if (!mainWindowController::window) return;
            Window* main = mainWindowController::window->contentWindow();
            if (auto* root =
                    dynamic_cast<RootViewController*>(main ? main->contentViewController() : nullptr))
                root->openWindow();
        });
    }
}

void AppDelegate::checkFirstTimeLaunch() {
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.boolean(launchedKey)) return;
    // Recorded before anything else, so a launch cut short still counts as the first one.
    defaults.set(PropertyList(true), launchedKey);
    // Written out before the link is opened and the event logged, so an interruption in either
    // step does not make the next start count as a first launch again.
    defaults.synchronize();
    firstLaunch_ = true;
    const std::string install = SettingInfo::valueOf("install_link");
    // URL::string serves as the check that the setting holds a usable address; without one the
    // page is skipped, but the event below is still logged.
    if (URL::string(install) && Workspace::shared().open(install)) std::puts("successfully opened");
    ReportingKit::logCustomEvent("First Launch", {{"model", System::model()}});
}

bool AppDelegate::applicationShouldTerminate() {
    if (!ModuleCleanService::isAnyCleaning()) return true;
    Alert alert;
    alert.messageText = UIUtil::localizedString("A clean is still running.");
    alert.informativeText = UIUtil::localizedString("Quitting now leaves it half done. Quit all the same?");
    alert.alertStyle = AlertStyle::warning;
    alert.addButton(UIUtil::localizedString("Cancel"));
    alert.addButton(UIUtil::localizedString("Quit"));
    // Cancel is added first and Quit second, so only the second button's code allows quitting, and
    // every other result keeps the application running. Swapping the two addButton calls would
    // reverse the meaning.
    return alert.runModal() == alertSecondButtonReturn;
}

Menu* AppDelegate::applicationDockMenu() {
    return dockMenu.get();
}

void AppDelegate::showPopover(QObject*) {
    popover->show(statusItem->buttonFrame());
}

void AppDelegate::closePopover(QObject*) {
    popover->performClose();
}

void AppDelegate::togglePopover(QObject* sender) {
    if (popover->isShown())
        closePopover(sender);
    else
        showPopover(sender);
}

void AppDelegate::closeApp(QObject*) {}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (hasVisibleWindows) return true;
    // Reached only when no window is visible. The main window is found by its identifier, so other
    // windows in the list are left alone.
    for (Window* window : Application::shared().windows())
        if (window->identifier == "mainWindow") window->makeKeyAndOrderFront();
    return true;
}

std::string AppDelegate::link(const std::string& settingKey) {
    return UIUtil::localizedString(SettingInfo::valueOf(settingKey));
}

void AppDelegate::openLink(const std::string& text) {
    // Text that does not parse as a URL is dropped silently; the error message is kept for a link
    // that parsed but could not be opened.
    if (!URL::string(text)) return;
    if (Workspace::shared().open(text))
        std::puts("successfully opened");
    else
        UIUtil::showError("The link could not be opened.");
}

// This action and the link actions after it ignore the sender and differ only in their setting
// key. The key is looked up at each click, so the link follows the current language.
void AppDelegate::supportAction(QObject*) {
    openLink(link("support_link"));
}
void AppDelegate::homeAction(QObject*) {
    openLink(link("home_link"));
}
void AppDelegate::productAction(QObject*) {
    openLink(link("product_link"));
}
void AppDelegate::helpAction(QObject*) {
    openLink(link("help_link"));
}
void AppDelegate::feedbackAction(QObject*) {
    openLink(link("feedback_link"));
}
void AppDelegate::checkForUpdateAction(QObject*) {
    openLink(link("checkForUpdate_link"));
}
void AppDelegate::fackbookAction(QObject*) {
    openLink(link("facebook_link"));
}

void AppDelegate::languageAction(QObject* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    if (!item) return;
    // The old mark is cleared before the new one is set, so picking the checked item again leaves
    // it checked. lastMenuItem is a QPointer and becomes null if its item is deleted, which this
    // test relies on.
    if (lastMenuItem) lastMenuItem->setState(0);
    lastMenuItem = item;
    const std::string title = item->title();
    for (const Language& language : languages) {
        if (title == language.title) {
            SwitchLanguageService::setUserLanguage(language.code);
            break;
        }
    }
    item->setState(1);
    // Posted after the language has been set, so that listeners that read it on this notification
    // find the new one.
    NotificationCenter::defaultCenter().post(AppModuleService::fileName() + "changeLanguage", this);
    UsageReporter::logEvent(UsageEvent::languageButton, UsageEvent::getLanguageButtonName(title));
}

void AppDelegate::markCurrentLanguage(Menu& languagesMenu) {
    const std::optional<Bundle> folder = SwitchLanguageService::getBundle();
    // The stem drops the directory and the last extension: a bundle path ending in "fr.lproj"
    // gives "fr". Without a bundle the service's current language is used instead.
    const std::string code = folder ? std::filesystem::path(folder->bundlePath()).stem().string()
                                    : SwitchLanguageService::getCurrentLanguage();
    for (MenuItem* item : languagesMenu.itemArray()) {
        bool current = false;
        for (const Language& language : languages)
            current = current || (item->title() == language.title && code == language.code);
        item->setState(current ? 1 : 0);
        // Remembered so that the next languageAction clears this mark, although the user never
        // clicked the item.
        if (current) lastMenuItem = item;
    }
}

void AppDelegate::configureAction(QObject*) {
    std::unique_ptr<Window> settings = MainStoryboard::instantiateWindow("Configure");
    if (!settings) return;
    // Ownership passes from the smart pointer to the window itself: with WA_DeleteOnClose set, Qt
    // deletes it once it is closed. Keeping the unique_ptr as well would delete it twice.
    Window* window = settings.release();
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    // Over the main window it belongs to, not wherever the desktop puts a new window.
    if (mainWindowController::window)
        if (Window* main = mainWindowController::window->contentWindow(); main && main->isVisible())
            window->centerOver(*main);
    Application::shared().runModal(*window);
}
