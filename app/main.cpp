// Tidvel's entry point: checks that there is a display to show the window on, then hands control
// to the application loop.
#include "app/Controller/AppDelegate.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/GuiMainQueue.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Window.hpp"

#include <QApplication>
#include <QEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool hasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// For the start-up benchmark: prints the milliseconds from TIDVEL_FIRST_PAINT_T0 (nanoseconds of
// the wall clock, taken just before the process started) to the main window's first paint, then
// quits.
class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(long long t0) : t0_(t0) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            using namespace std::chrono;
            const long long now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
            std::printf("first-paint-ms: %.1f\n", static_cast<double>(now - t0_) / 1e6);
            std::fflush(stdout);
            QMetaObject::invokeMethod(
                qApp, [] { Application::shared().terminate(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    long long t0_;
    bool done_ = false;
};

} // namespace

int main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "Tidvel: no display found (DISPLAY is not set); start it from a desktop session.\n");
        return 1;
    }
    bool firstPaintExit = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--first-paint-exit") == 0) firstPaintExit = true;

    QApplication app(argc, argv);
    GuiMainQueue::bind();

    // As the main interface definition does: the delegate first, then the application menu and
    // the main window; launching ends with the delegate's own work.
    auto delegate = std::make_unique<AppDelegate>();
    std::unique_ptr<Menu> mainMenu = MainStoryboard::instantiateMainMenu(*delegate);
    Application::shared().setMainMenu(mainMenu.get());
    std::unique_ptr<mainWindowController> main = MainStoryboard::instantiateMainWindow();
    std::unique_ptr<FirstPaintProbe> probe;
    if (firstPaintExit) {
        const char* t0 = std::getenv("TIDVEL_FIRST_PAINT_T0");
        probe = std::make_unique<FirstPaintProbe>(t0 ? std::atoll(t0) : 0);
        main->contentWindow()->installEventFilter(probe.get());
    }
    main->showWindow();
    delegate->applicationDidFinishLaunching();
    const int code = app.exec();
    Application::shared().setMainMenu(nullptr);
    main.reset();
    delegate.reset();
    GuiMainQueue::unbind();
    return code;
}
