#pragma once
// The lower half of a module's detail until the module has a screen of its own: Back, the
// module's total size and the size and number of the ticked items. A module's own screen builds on
// it and adds its buttons to the bar.

#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"

#include <QPointer>

#include <cstdint>
#include <string>

class Button;
class ModuleTopDetailController;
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
    // The module's overview: where Back (and a module's Re-Scan) goes.
    const std::string converName;

    void viewDidLoad() override;
    void viewWillAppear() override;
    virtual void backClick(Button& sender);
    // The two labels from the module table as it is now.
    virtual void updateLabels();
    // The module's total, and the size and number of its ticked items.
    virtual void updateSizeView();
    virtual void updateSelectItemNumberAndSize();
    // The top half of the pair shows the module table again.
    virtual void updateTopView();

protected:
    void loadView() override;

    // The top half of the pair; none outside the frame.
    ModuleTopDetailController* topDetail() const;

    // The bar's row, owned by the view; a module's own buttons go after the labels.
    QHBoxLayout* bar = nullptr;
};
