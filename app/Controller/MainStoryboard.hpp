#pragma once
// The main interface definition, laid out in code: the main window with its controller tree and
// the first-start window.

#include <memory>
#include <string>

class Window;
class mainWindowController;

class MainStoryboard {
public:
    MainStoryboard() = delete;

    // The main window ("mainWindow"): the root controller, the left list in its container, and the
    // right split whose two panes hold the 21 screen halves.
    static std::unique_ptr<mainWindowController> instantiateMainWindow();
    // The first-start window; none while the edition has no such window.
    static std::unique_ptr<Window> instantiateLaunchWindow();
    // The edition name followed by "LaunchWindow".
    static std::string launchWindowIdentifier();
};
