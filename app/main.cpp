// Tidvel's entry point: checks that there is a display to show the window on, then hands control
// to the application loop.
#include <QApplication>
#include <QLabel>

#include <cstdio>
#include <cstdlib>

static bool hasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

int main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "Tidvel: no display found (DISPLAY is not set); start it from a desktop session.\n");
        return 1;
    }
    QApplication app(argc, argv);
    QLabel window("Tidvel");
    window.resize(960, 640);
    window.show();
    return app.exec();
}
