#pragma once
// The controller behind a language menu: a chosen item's title picks the interface language, and
// the application-wide language-change notification tells the screens to read their texts again.

#include "platform/appkit/ViewController.hpp"

#include <QObject>

class LanguageController : public ViewController {
public:
    LanguageController() = default;

    // The menu items' action. Main thread; the notification is delivered before it returns.
    void changeLanguageAction(QObject* sender);

    void viewWillAppear() override {}
};
