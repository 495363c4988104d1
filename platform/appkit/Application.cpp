#include "platform/appkit/Application.hpp"

#include "platform/appkit/Window.hpp"

#include <QEventLoop>

Application& Application::shared() {
    static Application app;
    return app;
}

std::vector<Window*> Application::windows() const {
    return Window::windows();
}

ModalResponse Application::runModal(Window& forWindow) {
    forWindow.setWindowModality(Qt::ApplicationModal);
    forWindow.makeKeyAndOrderFront();
    QEventLoop loop;
    loops_.push_back(&loop);
    loop.exec();
    loops_.pop_back();
    forWindow.setWindowModality(Qt::NonModal);
    return modalResponseStop;
}

void Application::stopModal() {
    if (!loops_.empty()) loops_.back()->quit();
}
