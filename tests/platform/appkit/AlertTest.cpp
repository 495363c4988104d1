#include "platform/appkit/Alert.hpp"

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
    Alert::setPresenter(nullptr);
}
