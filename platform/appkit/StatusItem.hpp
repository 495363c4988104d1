#pragma once
// An item of the menu bar's status area, which on this host is the desktop's system tray: a
// button with an image that runs an action when clicked, and an optional menu on the other
// button. Where the desktop has no tray, the item exists but shows nothing.

#include "platform/appkit/Geometry.hpp"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class QMenu;
class QSystemTrayIcon;

class StatusItem : public QObject {
public:
    using Action = std::function<void(StatusItem& sender)>;

    // The width of the item in points (a tray decides its icons' size itself).
    explicit StatusItem(double length);
    ~StatusItem() override;

    static bool isTrayAvailable();

    double length() const { return length_; }
    // The bundle image of that name on the button.
    void setImage(const std::string& imageName);
    const std::string& imageName() const { return imageName_; }
    void setAction(Action action) { action_ = std::move(action); }
    // Shown on the button's other click; the item does not own it.
    void setMenu(QMenu* menu);
    QMenu* menu() const { return menu_; }

    // Where the button is on screen, in screen coordinates; nothing where the tray does not say.
    std::optional<Rect> buttonFrame() const;
    bool isVisible() const;

    // What a click on the button does.
    void performClick();

private:
    double length_;
    std::string imageName_;
    Action action_;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* menu_ = nullptr;
};
