/*
 * Owns the main window and publishes itself through a static pointer, which the destructor clears
 * only while it still points to this controller.
 */
#include "app/Controller/mainWindowController.hpp"

#include "platform/appkit/Window.hpp"

mainWindowController::mainWindowController(std::unique_ptr<Window> contentWindow)
    : window_(std::move(contentWindow)) {
    windowWillLoad();
}

mainWindowController::~mainWindowController() {
    if (window == this) window = nullptr;
}

void mainWindowController::windowWillLoad() {
    window = this;
}

void mainWindowController::showWindow() {
    if (window_) window_->makeKeyAndOrderFront();
}
