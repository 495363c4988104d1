#pragma once
// The content of the main window: the left module list's container and the right split, the
// window's chrome (no title bar, its own buttons inside the content, and the button that opens
// the application menu), the refresh after a change of interface language, and the first-start
// window.

#include "platform/appkit/ViewController.hpp"
#include "platform/foundation/NotificationCenter.hpp"

#include <QPointer>

#include <map>
#include <string>
#include <vector>

class Button;

class RootViewController : public ViewController {
public:
    static inline std::map<std::string, int> chilrenDict{{"LeftController", 0}, {"RightController", 1}};

    RootViewController();
    ~RootViewController() override;

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;

    // Hides the language entries under "Configure" of the application menu.
    virtual void setLanguage();
    virtual void setWindowWithoutTitle();
    // Puts the window's three buttons at their places in the content, in front of the frame.
    virtual void setButtonDown();
    // Runs the first-start window modally; returns when its launch button ends the run.
    virtual void openWindow();
    // After a change of interface language: the list, its title and the screen on show read their
    // texts again.
    virtual void changeLanguages();

    // The button that opens the application menu.
    QPointer<Button> menuButton;

    // The width of the left module list.
    static constexpr int leftWidth = 214;

protected:
    void loadView() override;

private:
    std::vector<NotificationCenter::Token> observers_;
};
