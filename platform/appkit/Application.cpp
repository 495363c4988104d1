/*
 * Runs nested modal loops and puts a yes-or-no question before the application ends. Each modal
 * run pushes its event loop on a stack, blocks in it, and pops it once something quits it. The
 * question is one stored closure, shared by terminate() and an application-wide event filter that
 * catches the closing of the last window.
 */
#include "platform/appkit/Application.hpp"

#include "platform/appkit/Window.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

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

// Whether closing this window would leave none that keeps the application running.
bool isLastWindow(const QWidget& closing) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Windows with a parent don't count: with one main window and a dialog it owns on screen,
        // closing the main window is still closing the last.
        if (w == &closing || !w->isVisible() || w->parentWidget() || !w->testAttribute(Qt::WA_QuitOnClose))
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        return false;
    }
    return true;
}

// Closing the last window ends the application where it quits then; the delegate is asked first,
// as a Quit would ask it, and a no keeps the window.
class AsksBeforeLastWindowCloses : public QObject {
public:
    explicit AsksBeforeLastWindowCloses(std::function<bool()>& ask) : ask_(ask) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || !watched->isWidgetType() || !ask_) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() || !widget->isVisible() || !QGuiApplication::quitOnLastWindowClosed() ||
            !isLastWindow(*widget))
            return false;
        if (ask_()) return false;
        // Ignored and consumed, the event never reaches the widget, which stays open. Application
        // filters run before an object's own, so a refused close doesn't end a modal run either.
        event->ignore();
        return true;
    }

private:
    std::function<bool()>& ask_;
};

} // namespace

void Application::setShouldTerminate(std::function<bool()> ask) {
    shouldTerminate_ = std::move(ask);
    // The filter refers to the member, so one installation serves later closures too, and an empty
    // one lets closes through.
    if (!lastWindowGuard_ && qApp) {
        lastWindowGuard_ = std::make_unique<AsksBeforeLastWindowCloses>(shouldTerminate_);
        qApp->installEventFilter(lastWindowGuard_.get());
    }
}

ModalResponse Application::runModal(Window& forWindow) {
    // The window may be deleted while the loop runs; this pointer is then null and the cleanup
    // below is skipped.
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
    // The loop leaves the stack only when its runModal() resumes, so two calls in a row from one
    // handler end one run, not two.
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
