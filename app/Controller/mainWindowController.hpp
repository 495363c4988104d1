#pragma once
// The controller of the main window. It records itself when its window loads, so code without a
// path to the window (the first-start window's launch button) can bring it up.

#include <memory>

class Window;

class mainWindowController {
public:
    // The main window's controller once its window has begun loading; none before.
    static inline mainWindowController* window = nullptr;

    explicit mainWindowController(std::unique_ptr<Window> contentWindow);
    ~mainWindowController();

    Window* contentWindow() const { return window_.get(); }
    void windowWillLoad();
    // Shows the window in front.
    void showWindow();

private:
    std::unique_ptr<Window> window_;
};
