#include "platform/appkit/Alert.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

Alert::Presenter& presenter() {
    static Alert::Presenter p;
    return p;
}

ModalResponse showDialog(const Alert& alert) {
    QMessageBox box(QApplication::activeWindow());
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
