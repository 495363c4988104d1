#pragma once
// The lower half of a module's detail until the module has a screen of its own: Back, the
// module's total size and the size and number of the ticked items. A module's own screen builds on
// it and adds its buttons to the bar.

#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"

#include <QPointer>

#include <cstdint>
#include <string>

class Button;
class QHBoxLayout;
class TextField;

class ModuleBottomDetailController : public RightBottomViewController {
public:
    explicit ModuleBottomDetailController(std::string moduleName);

    QPointer<Button> backBtn;
    QPointer<TextField> totalSize;
    QPointer<TextField> selectItemNumberAndSizeLabel;
    const std::string controllerName;
    const std::int64_t moduleIndex;

    void viewDidLoad() override;
    void viewWillAppear() override;
    virtual void backClick(Button& sender);
    // The two labels from the module table as it is now.
    virtual void updateLabels();

protected:
    void loadView() override;

    // The bar's row, owned by the view; a module's own buttons go after the labels.
    QHBoxLayout* bar = nullptr;
};
