/*
 * Puts an icon in the system tray and turns its activations into the stored action. The tray icon
 * is made once, in the constructor; without it the setters just record their values and the
 * queries answer nothing or false.
 */
#include "platform/appkit/StatusItem.hpp"

#include "platform/appkit/Image.hpp"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>

StatusItem::StatusItem(double length) : length_(length) {
    if (!isTrayAvailable()) return;
    tray_ = new QSystemTrayIcon(this);
    QObject::connect(tray_, &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                             performClick();
                     });
}

StatusItem::~StatusItem() = default;

bool StatusItem::isTrayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void StatusItem::setImage(const std::string& imageName) {
    imageName_ = imageName;
    if (!tray_) return;
    if (auto image = Image::named(imageName)) {
        // A length of 10 gives a 16 pixel image, 22.5 gives 22.
        const int side = std::max(16, static_cast<int>(length_));
        tray_->setIcon(QIcon(QPixmap::fromImage(image->render(Size{double(side), double(side)}))));
    }
    // The icon becomes visible here, so an item whose image was never set stays hidden.
    tray_->show();
}

void StatusItem::setMenu(QMenu* menu) {
    menu_ = menu;
    if (tray_) tray_->setContextMenu(menu);
}

std::optional<Rect> StatusItem::buttonFrame() const {
    if (!tray_) return std::nullopt;
    const QRect geometry = tray_->geometry();
    // An empty rectangle counts as no answer, so callers never place anything against a zero-sized
    // button.
    if (!geometry.isValid() || geometry.isEmpty()) return std::nullopt;
    return Rect{double(geometry.x()), double(geometry.y()), double(geometry.width()),
                double(geometry.height())};
}

bool StatusItem::isVisible() const {
    return tray_ && tray_->isVisible();
}

void StatusItem::performClick() {
    if (action_) action_(*this);
}
