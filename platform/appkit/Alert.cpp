#include "platform/appkit/Alert.hpp"

#include "platform/appkit/Window.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {

Alert::Presenter& presenter() {
    static Alert::Presenter p;
    return p;
}

// The window an alert belongs to: the active one, else the first window on screen.
QWidget* ownerWindow() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (Window* window : Window::windows())
        if (window->isVisible()) return window;
    return nullptr;
}

// As wide as the platform's alerts, so that a sentence wraps into lines rather than word by
// word, and in the middle of the window it belongs to.
void placeDialog(QMessageBox& box, QWidget* owner) {
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(Alert::width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.adjustSize();
    if (owner) box.move(owner->frameGeometry().center() - QPoint(box.width() / 2, box.height() / 2));
}

ModalResponse showDialog(const Alert& alert) {
    QWidget* owner = ownerWindow();
    QMessageBox box(owner);
    box.setText(QString::fromStdString(alert.messageText));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    box.setIcon(alert.alertStyle == AlertStyle::critical        ? QMessageBox::Critical
                : alert.alertStyle == AlertStyle::informational ? QMessageBox::Information
                                                                : QMessageBox::Warning);
    if (alert.icon && !alert.icon->isEmpty()) {
        box.setIconPixmap(QPixmap::fromImage(alert.icon->render(Size{64, 64})));
    }
    std::vector<QPushButton*> buttons;
    std::vector<std::string> titles = alert.buttons();
    // An alert without buttons gets the Mac's single "OK".
    if (titles.empty()) titles.push_back("OK");
    for (std::size_t i = 0; i < titles.size(); ++i) {
        buttons.push_back(box.addButton(QString::fromStdString(titles[i]),
                                        i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    box.setDefaultButton(buttons.front());
    placeDialog(box, owner);
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) return alertFirstButtonReturn + ModalResponse(i);
    }
    return modalResponseStop;
}

} // namespace

std::size_t Alert::addButton(std::string title) {
    buttons_.push_back(std::move(title));
    return buttons_.size() - 1;
}

ModalResponse Alert::runModal() const {
    if (presenter()) return presenter()(*this);
    return showDialog(*this);
}

void Alert::setPresenter(Presenter p) {
    presenter() = std::move(p);
}
