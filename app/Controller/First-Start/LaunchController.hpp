#pragma once
// The content of the first-start window: the edition's welcome texts, the newsletter sign-up by
// e-mail address, a link to the web site, and the launch button that hands over to the main
// window.

#include "platform/appkit/ViewController.hpp"

#include <nlohmann/json.hpp>

#include <QPointer>

#include <string>

class Button;
class InputField;
class TextField;
class View;

class LaunchController : public ViewController {
public:
    QPointer<View> topBackground;
    QPointer<TextField> topTitle;
    QPointer<TextField> launchDescription;
    QPointer<InputField> emailTextField;
    QPointer<Button> subscribeBtn;
    QPointer<View> bottomBackground;
    QPointer<TextField> launchTitle;
    QPointer<Button> visitWebBtn;
    QPointer<Button> launchBtn;

    void viewDidLoad() override;
    void viewWillAppear() override;

    virtual void showWebAction(QObject* sender);
    virtual void lunchAppAction(QObject* sender);
    // Ends the first-start window and brings the main window forward.
    virtual void openWindow();
    // Sends the address typed to the newsletter, or says why it cannot.
    virtual void uploadToService(QObject* sender);
    // Whether the text is an address the sign-up takes.
    static bool validateText(const std::string& validateString);
    // The sign-up's reply, on the request's own thread: an accepted address disables Subscribe
    // and says thanks, on the main queue. The button is held weakly: the window may be gone.
    static void showAction(const nlohmann::json& result, QPointer<Button> subscribeBtn);

    static constexpr int width = 680;
    static constexpr int height = 440;

protected:
    void loadView() override;
};
