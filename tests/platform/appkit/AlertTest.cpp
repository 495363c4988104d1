/*
 * Runs alerts modally and checks which button they report, once through a presenter that answers
 * in place of the dialog and once through the real message box, clicked from a timer. The
 * presenter belongs to the class, not to one alert, so the first test has to clear it before the
 * second can expect a dialog.
 */
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Window.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(Alert, PresenterReadsTheAlertAndAnswers) {
    Alert alert;
    alert.messageText = "Question";
    alert.informativeText = "Details";
    EXPECT_EQ(alert.addButton("Confirm"), 0u);
    EXPECT_EQ(alert.addButton("Cancel"), 1u);
    std::vector<std::string> seen;
    Alert::setPresenter([&](const Alert& a) {
        seen = {a.messageText, a.informativeText, a.buttons().at(0), a.buttons().at(1)};
        return alertSecondButtonReturn;
    });
    EXPECT_EQ(alert.runModal(), alertSecondButtonReturn);
    EXPECT_EQ(seen, (std::vector<std::string>{"Question", "Details", "Confirm", "Cancel"}));
    EXPECT_EQ(alert.alertStyle, AlertStyle::warning);
    // The presenter holds a reference to the local seen, so it must not stay installed once this
    // test returns.
    Alert::setPresenter(nullptr);
}

// The shown dialog is as wide as the platform's alerts, sits in the middle of the window it belongs
// to, and answers with the button clicked.
TEST(Alert, TheDialogIsWideAndCentredOnItsWindow) {
    Window main("mainWindow");
    main.setGeometry(200, 150, 1000, 700);
    main.show();
    Alert alert;
    alert.messageText = "Confirmation";
    alert.informativeText = "Are you sure to delete selected files?";
    alert.addButton("Confirm");
    alert.addButton("Cancel");
    QRect shown;
    QPoint windowCentre = main.frameGeometry().center();
    // Queued before runModal, which blocks: the timer fires inside the dialog's own event loop.
    // The frame is read before the click, since the click closes the box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shown = box->frameGeometry();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == "Cancel") button->click();
    });
    EXPECT_EQ(alert.runModal(), alertSecondButtonReturn);
    ASSERT_FALSE(shown.isNull()) << "no dialog came up";
    EXPECT_GE(shown.width(), Alert::width);
    EXPECT_LE(std::abs(shown.center().x() - windowCentre.x()), 2);
    EXPECT_LE(std::abs(shown.center().y() - windowCentre.y()), 2);
    main.hide();
}
