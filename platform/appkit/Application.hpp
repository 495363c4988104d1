#pragma once
// The application object: its windows, its menu and its modal runs. A modal run shows one window,
// lets input reach only it, and returns when stopModal() is called.

#include "platform/appkit/Alert.hpp"

#include <functional>
#include <memory>
#include <vector>

class Menu;
class QEventLoop;
class QObject;
class Window;

class Application {
public:
    static Application& shared();

    std::vector<Window*> windows() const;

    // Shows the window application-modal and waits until stopModal(), or until the window is
    // closed; returns modalResponseStop.
    ModalResponse runModal(Window& forWindow);
    // Ends the innermost modal run once control is back in its loop; nothing when none runs.
    void stopModal();
    bool isRunningModal() const { return !loops_.empty(); }

    // The application menu; not owned. The windows offer it from a button of their own.
    Menu* mainMenu() const { return mainMenu_; }
    void setMainMenu(Menu* menu) { mainMenu_ = menu; }

    // Ends the application loop once control is back in it, unless the delegate's answer, asked
    // first, is no.
    void terminate();
    // What terminate() asks first, and closing the last window where that ends the application;
    // empty for nothing to ask.
    void setShouldTerminate(std::function<bool()> ask);
    // Whether closing the last window ends the application (the Mac's answer is no: it keeps
    // running, and comes back through its dock icon or status item).
    void setQuitsWhenLastWindowCloses(bool quits);

private:
    Menu* mainMenu_ = nullptr;
    std::function<bool()> shouldTerminate_;
    std::unique_ptr<QObject> lastWindowGuard_;
    std::vector<QEventLoop*> loops_;
};
