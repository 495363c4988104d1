#pragma once
// The content of the main window: the left module list's container and the right split, the
// window's chrome (no title bar, its own buttons inside the content) and the first-start window.

#include "platform/appkit/ViewController.hpp"
#include "platform/foundation/NotificationCenter.hpp"

#include <map>
#include <string>
#include <vector>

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

    virtual void setWindowWithoutTitle();
    // Puts the window's three buttons at their places in the content, in front of the frame.
    virtual void setButtonDown();
    // Runs the first-start window modally; returns when its launch button ends the run.
    virtual void openWindow();

    // The width of the left module list.
    static constexpr int leftWidth = 214;

protected:
    void loadView() override;

private:
    std::vector<NotificationCenter::Token> observers_;
};
