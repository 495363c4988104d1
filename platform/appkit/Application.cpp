#include "platform/appkit/Application.hpp"

#include "platform/appkit/Window.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>

Application& Application::shared() {
    static Application app;
    return app;
}

std::vector<Window*> Application::windows() const {
    return Window::windows();
}

namespace {

// A modal window that is closed or goes away ends its run: nothing would be left to stop it.
class EndsRunWhenClosed : public QObject {
public:
    explicit EndsRunWhenClosed(QEventLoop& loop) : loop_(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) loop_.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& loop_;
};

} // namespace

ModalResponse Application::runModal(Window& forWindow) {
    QPointer<Window> window(&forWindow);
    forWindow.setWindowModality(Qt::ApplicationModal);
    forWindow.makeKeyAndOrderFront();
    QEventLoop loop;
    EndsRunWhenClosed guard(loop);
    forWindow.installEventFilter(&guard);
    QObject::connect(&forWindow, &QObject::destroyed, &loop, &QEventLoop::quit);
    loops_.push_back(&loop);
    loop.exec();
    loops_.pop_back();
    if (window) {
        window->removeEventFilter(&guard);
        window->setWindowModality(Qt::NonModal);
    }
    return modalResponseStop;
}

void Application::stopModal() {
    if (!loops_.empty()) loops_.back()->quit();
}

void Application::terminate() {
    if (shouldTerminate_ && !shouldTerminate_()) return;
    for (QEventLoop* loop : loops_)
        loop->quit();
    QCoreApplication::quit();
}

void Application::setQuitsWhenLastWindowCloses(bool quits) {
    QGuiApplication::setQuitOnLastWindowClosed(quits);
}
