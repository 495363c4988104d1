#pragma once
// The main interface definition, laid out in code: the main window with its controller tree, the
// first-start window and the application menu.

#include <memory>
#include <string>

class AppDelegate;
class Menu;
class Window;
class mainWindowController;

class MainStoryboard {
public:
    MainStoryboard() = delete;

    // The main window ("mainWindow"): the root controller, the left list in its container, and the
    // right split whose two panes hold the 21 screen halves.
    static std::unique_ptr<mainWindowController> instantiateMainWindow();
    // The first-start window, its content a LaunchController.
    static std::unique_ptr<Window> instantiateLaunchWindow();
    // A window by its scene's identifier: the first-start window, or the settings window
    // ("Configure") once the settings sheet has its scene; none for any other.
    static std::unique_ptr<Window> instantiateWindow(const std::string& identifier);
    // The application menu, its items bound to the delegate's actions: the web links, the
    // "Configure" submenu with the language menu and the settings, and Quit.
    static std::unique_ptr<Menu> instantiateMainMenu(AppDelegate& delegate);
    // The edition name followed by "LaunchWindow".
    static std::string launchWindowIdentifier();
};
