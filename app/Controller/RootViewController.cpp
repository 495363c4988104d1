#include "app/Controller/RootViewController.hpp"

#include "app/Controller/MainStoryboard.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Window.hpp"

#include <QHBoxLayout>

RootViewController::RootViewController() = default;

RootViewController::~RootViewController() {
    for (auto token : observers_)
        NotificationCenter::defaultCenter().removeObserver(token);
}

void RootViewController::loadView() {
    auto* root = new QWidget();
    auto* layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setView(root);
}

void RootViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The children's views sit side by side: the list at a fixed width, the split taking the rest.
    auto* layout = static_cast<QHBoxLayout*>(view()->layout());
    if (ViewController* left = child(0)) {
        left->view()->setFixedWidth(leftWidth);
        layout->addWidget(left->view());
    }
    if (ViewController* right = child(1)) layout->addWidget(right->view(), 1);

    auto& center = NotificationCenter::defaultCenter();
    for (const char* name :
         {Window::didEndSheetNotification, Window::didResizeNotification, Window::didUpdateNotification}) {
        observers_.push_back(
            center.addObserver(name, nullptr, [this](const Notification&) { setButtonDown(); }));
    }
}

void RootViewController::viewWillAppear() {
    for (const auto& c : children())
        c->viewWillAppear();
}

void RootViewController::viewDidAppear() {
    for (const auto& c : children())
        c->viewDidAppear();
    setWindowWithoutTitle();
}

void RootViewController::viewWillDisappear() {
    for (const auto& c : children())
        c->viewWillDisappear();
}

void RootViewController::viewDidDisappear() {
    for (const auto& c : children())
        c->viewDidDisappear();
}

void RootViewController::setWindowWithoutTitle() {
    auto* window = dynamic_cast<Window*>(view()->window());
    if (!window) return;
    window->titleVisible = false;
    window->isMovableByWindowBackground = true;
    window->titlebarAppearsTransparent = true;
    window->styleMask |= WindowStyleMaskFullSizeContentView;
}

void RootViewController::setButtonDown() {
    auto* window = dynamic_cast<Window*>(view()->window());
    if (!window) return;
    Button* close = window->standardWindowButton(WindowButton::closeButton);
    Button* mini = window->standardWindowButton(WindowButton::miniaturizeButton);
    Button* zoom = window->standardWindowButton(WindowButton::zoomButton);
    if (!close || !mini || !zoom) return;
    // The Mac places the buttons' lower edges 25 points below the top; y grows downwards here.
    const int top = 25 - close->height();
    const int w = close->width();
    const QPoint origin = view()->mapTo(window, QPoint(0, 0));
    close->move(origin + QPoint(10, top));
    mini->move(origin + QPoint(w + 14, top));
    zoom->move(origin + QPoint(w + 32, top));
    close->raise();
    mini->raise();
    zoom->raise();
}

void RootViewController::openWindow() {
    Application& app = Application::shared();
    app.stopModal();
    // Only an earlier first-start window is closed here: closing any other window (the main one
    // among them) is not what showing this one asks for.
    for (Window* w : app.windows())
        if (w->identifier == MainStoryboard::launchWindowIdentifier()) w->close();
    auto launch = MainStoryboard::instantiateLaunchWindow();
    if (!launch) return;
    Window* window = launch.release();
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    app.runModal(*window);
}
