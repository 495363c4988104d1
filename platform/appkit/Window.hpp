#pragma once
// A top-level window. Windows here draw no system title bar: the close, minimise and zoom buttons
// are the window's own views, and a window movable by its background is dragged from any spot
// that no control takes. The content is a view controller, whose appearance hooks the window calls
// as it is shown and hidden.

#include "platform/appkit/ViewController.hpp"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Button;

enum class WindowButton { closeButton, miniaturizeButton, zoomButton };

// The window-style bit that lets the content reach under the title bar.
constexpr std::uint64_t WindowStyleMaskFullSizeContentView = 1u << 15;

class Window : public QWidget {
public:
    explicit Window(std::string identifier = "");
    ~Window() override;

    // Every window alive, in the order they were made.
    static std::vector<Window*> windows();

    std::string identifier;

    ViewController* contentViewController() const { return content_.get(); }
    // The window owns the controller; its view becomes the window's content.
    void setContentViewController(std::unique_ptr<ViewController> controller);

    // One of the three buttons; they start in the strip at the top left of the window.
    Button* standardWindowButton(WindowButton which) const;

    bool titleVisible = true;
    bool titlebarAppearsTransparent = false;
    bool isMovableByWindowBackground = false;
    std::uint64_t styleMask = 0xF; // titled, closable, miniaturizable, resizable

    // Shows the window in front and gives it the focus.
    void makeKeyAndOrderFront();
    // Places the window with its centre on the other window's centre, as a sheet comes down over
    // its window.
    void centerOver(const QWidget& other);

    // Notification names posted with the window as their object.
    static constexpr const char* didResizeNotification = "NSWindowDidResizeNotification";
    static constexpr const char* didUpdateNotification = "NSWindowDidUpdateNotification";
    static constexpr const char* didEndSheetNotification = "NSWindowDidEndSheetNotification";

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::unique_ptr<ViewController> content_;
    Button* buttons_[3] = {nullptr, nullptr, nullptr};
    bool shown_ = false;
};
