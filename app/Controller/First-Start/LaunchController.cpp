/*
 * Builds the first-start screen in code and joins its three buttons to their handlers. loadView
 * creates the widgets, viewDidLoad needs them in place to attach the actions, and viewWillAppear
 * fills in texts, fonts and colours, so these are read again at each appearance. Subscribing
 * checks the address first, sends it from a background queue and comes back to the main queue for
 * the thank-you alert. Launching stops the modal session, closes the window this view sits in and
 * shows the main one.
 */
#include "app/Controller/First-Start/LaunchController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/AppDelegate.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/NetworkUtil.hpp"
#include "app/SettingInfo.hpp"
#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/InputField.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/URL.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdio>
#include <regex>

namespace {

std::string text(const std::string& key) {
    return UIUtil::localizedString(key);
}

// Both arguments are text keys, looked up here. runModal holds the caller until the alert is
// dismissed, so call this on the main thread.
void alert(const std::string& message, const std::string& informative) {
    Alert a;
    a.messageText = text(message);
    a.informativeText = text(informative);
    a.alertStyle = AlertStyle::warning;
    a.addButton(text("OK"));
    a.runModal();
}

void paint(View& view, const std::string& colourKey) {
    view.setWantsLayer(true);
    view.layer().backgroundColor = UIInfo::nsColor(colourKey);
    view.setNeedsDisplay();
}

} // namespace

void LaunchController::loadView() {
    auto* root = new View();
    root->resize(width, height);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Above, the welcome and the way into the application.
    topBackground = new View(root);
    auto* welcome = new QVBoxLayout(topBackground);
    welcome->setContentsMargins(40, 48, 40, 28);
    welcome->setSpacing(12);
    launchTitle = new TextField(topBackground);
    launchTitle->setMinimumHeight(36);
    launchTitle->setAlignment(TextAlignment::center);
    launchDescription = new TextField(topBackground);
    launchDescription->setMinimumHeight(40);
    launchDescription->setAlignment(TextAlignment::center);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(16);
    visitWebBtn = Button::pushButton("Visit our Website", topBackground);
    visitWebBtn->setFixedSize(190, 40);
    launchBtn = Button::pushButton("Launch", topBackground);
    launchBtn->setFixedSize(190, 40);
    buttons->addStretch(1);
    buttons->addWidget(visitWebBtn);
    buttons->addWidget(launchBtn);
    buttons->addStretch(1);
    welcome->addWidget(launchTitle);
    welcome->addWidget(launchDescription);
    welcome->addStretch(1);
    welcome->addLayout(buttons);

    // Below, the newsletter.
    bottomBackground = new View(root);
    auto* news = new QVBoxLayout(bottomBackground);
    news->setContentsMargins(40, 20, 40, 28);
    news->setSpacing(12);
    topTitle = new TextField(bottomBackground);
    topTitle->setMinimumHeight(30);
    topTitle->setAlignment(TextAlignment::center);
    auto* signUp = new QHBoxLayout();
    signUp->setSpacing(10);
    emailTextField = new InputField(bottomBackground);
    emailTextField->setMinimumHeight(32);
    subscribeBtn = Button::pushButton("Subscribe", bottomBackground);
    subscribeBtn->setFixedSize(130, 34);
    // The stretch of 1 gives the field what the button leaves: 680 wide, less margins of 80, the
    // button's 130 and the gap of 10, makes 460.
    signUp->addWidget(emailTextField, 1);
    signUp->addWidget(subscribeBtn);
    news->addWidget(topTitle);
    news->addLayout(signUp);

    // The heights share 3 to 2: of the window's 440, about 264 go to the welcome and 176 to the
    // newsletter.
    layout->addWidget(topBackground, 3);
    layout->addWidget(bottomBackground, 2);
    setView(root);
}

void LaunchController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The lambdas call virtual handlers through this, so an override in a subclass takes effect,
    // and the controller must be alive whenever a button can be clicked.
    subscribeBtn->setAction([this](Button& sender) { uploadToService(&sender); });
    visitWebBtn->setAction([this](Button& sender) { showWebAction(&sender); });
    launchBtn->setAction([this](Button& sender) { lunchAppAction(&sender); });
}

void LaunchController::viewWillAppear() {
    ViewController::viewWillAppear();
    // The fields used below are set in loadView, so the view must exist before they are
    // dereferenced.
    view();
    // For a view without a parent, window() returns the view itself; the cast then fails and the
    // title bar settings are skipped.
    if (auto* window = dynamic_cast<Window*>(view()->window())) {
        window->titleVisible = false;
        window->isMovableByWindowBackground = true;
        window->titlebarAppearsTransparent = true;
        window->styleMask |= WindowStyleMaskFullSizeContentView;
    }
    UIUtil::setTextAttribute(*launchTitle, text(SettingInfo::valueOf("first-launch-title-text")),
                             UIInfo::nsMyUI("firstLoginModule_login-text_font"));
    UIUtil::setTextAttribute(*launchDescription, text(SettingInfo::valueOf("first-launch-description-text")),
                             UIInfo::nsMyUI("firstLoginModule_login-descption_font"));
    topTitle->setTextColor(UIInfo::nsColor("firstLoginModule_top_text_color"));
    topTitle->setStringValue(text(SettingInfo::valueOf("firstLogin_top_title")));
    UIUtil::setTextAttribute(*topTitle, UIInfo::nsMyUI("firstLoginModule_login-top_title_font"));
    emailTextField->setPlaceholderString(
        text(SettingInfo::valueOf("firstLogin_emailText_placeholderString_title")));
    paint(*topBackground, "firstLoginModule_bottom_view_color");
    if (auto* own = dynamic_cast<View*>(view())) paint(*own, "firstLoginModule_main_view_color");
    paint(*bottomBackground, "firstLoginModule_top_view_color");
    const MyUI buttons = UIInfo::nsMyUI("firstLoginModule_launch-text_font");
    UIUtil::setBtnAttribute(*launchBtn, text("Launch " + AppModuleService::fileName()), buttons);
    UIUtil::setBtnAttribute(*visitWebBtn, text("Visit our Website"), buttons);
    UIUtil::setBtnAttribute(*subscribeBtn, text("Subscribe"), buttons);
}

void LaunchController::uploadToService(QObject*) {
    const std::string address = emailTextField->stringValue();
    if (!validateText(address)) {
        alert("Error", "Email cannot be empty");
        return;
    }
    QPointer<Button> button = subscribeBtn;
    const std::string endpoint = SettingInfo::valueOf("sendEmail_link");
    // The closure holds copies of the endpoint and address and a weak pointer to the button, but
    // nothing of the controller, so it does not depend on the controller while the request runs.
    DispatchQueue::global().async([endpoint, address, button] {
        NetworkUtil::ConnectionJSRequest(
            endpoint, {{"email", address}},
            [button](const nlohmann::json& reply) { showAction(reply, button); });
    });
}

void LaunchController::showAction(const nlohmann::json& result, QPointer<Button> subscribeBtn) {
    const auto success = result.find("success");
    // Only an integer 1 under "success" counts: a missing key, the string "1", true or 1.0 are all
    // refused. The type is checked before get, which would throw on a string.
    const bool accepted =
        success != result.end() && success->is_number_integer() && success->get<long long>() == 1;
    if (!accepted) return;
    DispatchQueue::main().async([subscribeBtn] {
        // The weak pointer is tested here on the main queue, where widgets are handled. The thanks
        // appear even if the button has gone.
        if (subscribeBtn) subscribeBtn->setEnabled(false);
        Alert a;
        a.messageText = text("Success");
        a.informativeText = text("Thanks for Subscribing!");
        a.alertStyle = AlertStyle::warning;
        a.addButton(text("OK"));
        a.runModal();
    });
}

bool LaunchController::validateText(const std::string& validateString) {
    // Compiled once, on first use. The whole text must match: lower-case letters, digits, dots,
    // underscores or hyphens before the @, a domain, then a last part of two to six lower-case
    // letters or dots. So an ending of "com" passes, while "photography", with eleven letters,
    // does not, nor does a capital anywhere. Empty text fails, as the part before the @ needs at
    // least one character.
    static const std::regex pattern(R"(^([a-z0-9_\.-]+)@([\da-z\.-]+)\.([a-z\.]{2,6})$)");
    return std::regex_match(validateString, pattern);
}

void LaunchController::showWebAction(QObject*) {
    const std::string link = text(SettingInfo::valueOf("home_link"));
    AppDelegate::openLink(link);
}

void LaunchController::lunchAppAction(QObject*) {
    openWindow();
}

void LaunchController::openWindow() {
    // The modal session is stopped before the windows change hands. Below, a view that is its own
    // window, having no parent, is left open.
    Application::shared().stopModal();
    // Only this window goes: closing every other window without the main window's identifier
    // would also close windows that have nothing to do with the first start.
    if (QWidget* own = view()->window(); own && own != view()) own->close();
    if (mainWindowController::window) mainWindowController::window->showWindow();
}
