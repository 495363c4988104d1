// The first-start window: the addresses the sign-up takes, what a reply shows, its texts, and the
// launch button, which closes the first-start window alone and brings the main window forward.
#include "app/Controller/First-Start/LaunchController.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/InputField.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>
#include <QTimer>

namespace {

// Gives null both when there is no window and when its content controller is of another type, so
// callers can tell "not the first-start window" from one pointer.
LaunchController* launchControllerOf(Window* window) {
    return window ? dynamic_cast<LaunchController*>(window->contentViewController()) : nullptr;
}

// The visibility check makes a closed window count as gone even while its object still exists.
// That lets the same helper find the window during the modal run and prove its absence afterwards.
Window* openLaunchWindow() {
    for (Window* w : Window::windows())
        if (w->identifier == "TidvelLaunchWindow" && w->isVisible()) return w;
    return nullptr;
}

} // namespace

using LaunchControllerTest = screens::ScreenTest;

// The rows pin the exact shape that is accepted, so a change to the pattern shows up here. The
// length of the last label is tested at its limits: "abcdef" with six letters passes, while
// "abcdefg" with seven and "a" with one fail. Capitals, a plus sign and a leading space are
// refused rather than normalised.
TEST_F(LaunchControllerTest, TheAddressesTheSignUpTakes) {
    struct Case {
        const char* address;
        bool accepted;
    };
    const Case cases[] = {
        {"", false},
        {"mira@example.com", true},
        {"Mira@example.com", false},
        {"mira+news@example.com", false},
        {"mira@examplecom.abcdefg", false},
        {"mira@examplecom.abcdef", true},
        {"mira@examplecom.a", false},
        {"mira@example.com.", true},
        {"mira@.example.com", true},
        {"mira.k_1-x@mail-2.example.org", true},
        {" mira@example.com", false},
        {"mira@example", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LaunchController::validateText(c.address), c.accepted) << '"' << c.address << '"';
}

TEST_F(LaunchControllerTest, ARefusedAddressSaysSoAndSendsNothing) {
    LaunchController controller;
    controller.view();
    for (const char* typed : {"", "Mira@example.com"}) {
        // Cleared on each pass so that the count below covers this click alone.
        alerts.clear();
        controller.emailTextField->setStringValue(typed);
        controller.subscribeBtn->performClick();
        // Has to be fatal, because the next lines index alerts[0].
        ASSERT_EQ(alerts.size(), 1u) << typed;
        EXPECT_EQ(alerts[0].message, "Error");
        // A malformed address gets the same text as an empty one. The typed text stays and the
        // button remains enabled, so the user can correct the address and try again.
        EXPECT_EQ(alerts[0].informative, "Email cannot be empty");
        EXPECT_EQ(controller.emailTextField->stringValue(), typed);
        EXPECT_TRUE(controller.subscribeBtn->isEnabled());
    }
}

// Only the integer 1 counts as success. The 1.5 row matters because a plain conversion to int
// would turn it into 1 and thank the user; the string "1", a zero and a missing key are refused as
// well.
TEST_F(LaunchControllerTest, OnlyASuccessOfTheNumberOneThanksAndDisablesSubscribe) {
    struct Case {
        nlohmann::json reply;
        bool thanked;
    };
    // A braced list of pairs that start with a string becomes a JSON object. The last row calls
    // object() because empty braces would make a null value instead of an empty object.
    const Case cases[] = {
        {{{"success", 1}}, true},
        {{{"success", 0}}, false},
        {{{"success", "1"}}, false},
        {{{"success", 1.5}}, false},
        {{{"error", "Connect Error! ErrorCode:404!"}}, false},
        {nlohmann::json::object(), false},
    };
    for (const auto& c : cases) {
        alerts.clear();
        auto* button = Button::pushButton("Subscribe");
        LaunchController::showAction(c.reply, button);
        // Work that showAction leaves on the main queue must run before the checks, and before the
        // button is deleted at the end of the pass.
        MainQueue::drain();
        // Disabled is compared with thanked in both directions: a success must disable the button,
        // and every other reply must leave it usable.
        EXPECT_EQ(!button->isEnabled(), c.thanked) << c.reply.dump();
        ASSERT_EQ(alerts.size(), c.thanked ? 1u : 0u) << c.reply.dump();
        if (c.thanked) {
            EXPECT_EQ(alerts[0].message, "Success");
            EXPECT_EQ(alerts[0].informative, "Thanks for Subscribing!");
        }
        // The button was given no parent here, so the loop frees it itself.
        delete button;
    }
    // A reply that comes after the window went changes nothing and still says thanks.
    alerts.clear();
    LaunchController::showAction({{"success", 1}}, nullptr);
    MainQueue::drain();
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(LaunchControllerTest, TheTextsWithoutALanguageBundleAreTheSettingsAndLiterals) {
    auto window = MainStoryboard::instantiateLaunchWindow();
    window->show();
    // Lets Qt deliver the show and layout events before the texts are read and the picture is
    // taken.
    QApplication::processEvents();
    LaunchController* c = launchControllerOf(window.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->launchTitle->stringValue(), "Welcome to Tidvel");
    EXPECT_EQ(c->topTitle->stringValue(), "Stay up to date");
    EXPECT_EQ(c->emailTextField->placeholderString(), "Your e-mail address");
    EXPECT_EQ(c->launchBtn->title(), "Launch Tidvel");
    EXPECT_EQ(c->visitWebBtn->title(), "Visit our Website");
    EXPECT_EQ(c->subscribeBtn->title(), "Subscribe");
    EXPECT_FALSE(window->titleVisible);
    EXPECT_TRUE(window->isMovableByWindowBackground);
    EXPECT_TRUE(
        window->grab().save(QString::fromStdString(screens::screenshotPath("first-start.png").string())));

    // The click is recorded in workspaceCalls as an "open" entry. Comparing the whole list also
    // proves that nothing else was opened.
    c->visitWebBtn->performClick();
    EXPECT_EQ(workspaceCalls, std::vector<std::string>{"open https://tidvel.korvan.com/"});
    window->close();
}

// Two further windows stay open as bystanders, one without a title and one with, to show that the
// launch button closes only its own window.
TEST_F(LaunchControllerTest, LaunchClosesTheFirstStartWindowAloneAndShowsTheMainWindow) {
    TempRoot temp;
    TabViewController::setSlideDuration(0);
    auto main = MainStoryboard::instantiateMainWindow();
    main->showWindow();
    Window unnamed;
    unnamed.show();
    Window settings("Configure");
    settings.show();
    QApplication::processEvents();

    auto* root = dynamic_cast<RootViewController*>(main->contentWindow()->contentViewController());
    ASSERT_NE(root, nullptr);
    // Hidden first, so that finding it visible at the end can only mean the launch sequence
    // brought it back.
    main->contentWindow()->hide();
    bool launchShown = false;
    // openWindow blocks in a modal run, so the click has to be queued before the call. The timer
    // fires inside that run, and launchShown keeps what it saw for the checks that follow.
    QTimer::singleShot(0, [&] {
        Window* launch = openLaunchWindow();
        launchShown = launch != nullptr;
        if (LaunchController* c = launchControllerOf(launch)) c->launchBtn->performClick();
    });
    root->openWindow(); // returns once the launch button ends the modal run
    QApplication::processEvents();

    EXPECT_TRUE(launchShown);
    EXPECT_EQ(openLaunchWindow(), nullptr);
    EXPECT_TRUE(main->contentWindow()->isVisible());
    EXPECT_TRUE(unnamed.isVisible());
    EXPECT_TRUE(settings.isVisible());
    EXPECT_FALSE(Application::shared().isRunningModal());
    main->contentWindow()->close();
}

// The window is closed directly here, without the launch button. That openWindow returns at all is
// part of the proof, since a modal run left going would never reach the last check.
TEST_F(LaunchControllerTest, ClosingTheFirstStartWindowEndsItsModalRunToo) {
    TempRoot temp;
    auto main = MainStoryboard::instantiateMainWindow();
    auto* root = dynamic_cast<RootViewController*>(main->contentWindow()->contentViewController());
    QTimer::singleShot(0, [] {
        if (Window* launch = openLaunchWindow()) launch->close();
    });
    root->openWindow();
    EXPECT_FALSE(Application::shared().isRunningModal());
}

TEST_F(LaunchControllerTest, LaunchBeforeTheMainWindowLoadedShowsNoWindow) {
    // The static pointer must be null for this case to mean anything: a main window left by an
    // earlier test would give the launch button something to bring forward.
    ASSERT_EQ(mainWindowController::window, nullptr);
    auto window = MainStoryboard::instantiateLaunchWindow();
    // The unique_ptr keeps owning the window, so this pointer can still be asked about visibility
    // after the click has closed it.
    Window* launch = window.get();
    launch->show();
    QApplication::processEvents();
    launchControllerOf(launch)->launchBtn->performClick();
    QApplication::processEvents();
    EXPECT_FALSE(launch->isVisible());
    // Goes through every window the platform layer knows, so a main window created by the click
    // would be caught as well.
    for (Window* w : Window::windows())
        EXPECT_FALSE(w->isVisible()) << w->identifier;
}
