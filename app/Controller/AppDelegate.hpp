#pragma once
// The application's delegate: the status item with its popover and the monitor that closes it,
// the dock menu (the status item's context menu on this host), the launch work (the reporting kit,
// the first-launch check), re-opening the main window, the application menu's web links, language
// and settings actions. Created once at start; main thread only.

#include <QPointer>

#include <memory>
#include <string>

class EventMonitor;
class Menu;
class MenuItem;
class Popover;
class QObject;
class StatusItem;
class StatusViewController;

class AppDelegate {
public:
    // The status item takes its 30 points at once, still without an image.
    AppDelegate();
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    const std::unique_ptr<StatusItem> statusItem;
    const std::unique_ptr<Popover> popover;
    std::unique_ptr<EventMonitor> eventMonitor;
    std::unique_ptr<Menu> dockMenu;
    QPointer<MenuItem> lastMenuItem;

    void applicationDidFinishLaunching();
    // On the first launch only: records it, opens the "install_link" page and tells the kit.
    void checkFirstTimeLaunch();
    // Whether this run is the first launch, as checkFirstTimeLaunch() found it.
    bool isFirstLaunch() const { return firstLaunch_; }

    Menu* applicationDockMenu();
    void showPopover(QObject* sender = nullptr);
    void closePopover(QObject* sender = nullptr);
    void togglePopover(QObject* sender = nullptr);
    void closeApp(QObject* sender);
    // Asked before the application quits: while a clean or a shred runs, the user says whether to
    // quit all the same, since quitting leaves it half done.
    bool applicationShouldTerminate();
    // The user re-activates the application: with no window visible, the main window comes back.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    void supportAction(QObject* sender);
    void homeAction(QObject* sender);
    void productAction(QObject* sender);
    void helpAction(QObject* sender);
    void feedbackAction(QObject* sender);
    void checkForUpdateAction(QObject* sender);
    void fackbookAction(QObject* sender);
    // A language menu item: the interface switches to its language and every screen follows.
    void languageAction(QObject* sender);
    // Puts the check mark on the item of the interface language in effect, and on no other.
    void markCurrentLanguage(Menu& languages);
    void configureAction(QObject* sender);

    // Where the reporting kit keeps usage events and crash reports: the application's data folder.
    static std::string dataFolder();
    // The text under a setting key, as the interface language gives it; a language's table may
    // name a page of its own for the English address.
    static std::string link(const std::string& settingKey);
    // Opens a link in the browser; says so on the console when it opened, and tells the user when
    // it could not.
    static void openLink(const std::string& text);

private:
    std::unique_ptr<StatusViewController> statusContent_;
    std::unique_ptr<Menu> statusMenu_;
    bool firstLaunch_ = false;
};
