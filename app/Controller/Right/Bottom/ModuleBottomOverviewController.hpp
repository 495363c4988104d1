#pragma once
// The lower half of a module's overview until the module has a screen of its own: one button that
// brings in the module's detail pair. A module's own screen builds on its layout and review.

#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"

#include <QPointer>

#include <cstdint>
#include <string>

class Button;
class TextField;

class ModuleBottomOverviewController : public RightBottomViewController {
public:
    explicit ModuleBottomOverviewController(std::string moduleName);

    QPointer<Button> scanBtn;
    QPointer<TextField> pathDesc;
    const std::string controllerName;
    const std::int64_t moduleIndex;

    void viewDidLoad() override;
    void viewWillAppear() override;
    virtual void reviewAction(Button& sender);

protected:
    void loadView() override;
};
