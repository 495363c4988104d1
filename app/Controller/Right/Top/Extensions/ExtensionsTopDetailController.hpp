#pragma once
// The upper half of "Extensions Detail": the module's categories on the left, the chosen
// category's items on the right, each with an on/off switch and no check box, sort or search.
// A switch has Warden move its item between its folder and the " Display" sibling; the end of the
// move re-points the row sent at the item's new place and redraws both lists, and a move that did
// not happen leaves the row as it was and tells the user. A row's switch is disabled while its
// move runs.

#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"
#include "app/Extensions/ExtensionMoveController.hpp"
#include "app/Extensions/ExtensionSwitches.hpp"

#include <memory>
#include <string>

class ExtensionsTopDetailController : public ModuleTopDetailController, public ExtensionMoveController {
public:
    ExtensionsTopDetailController();
    ~ExtensionsTopDetailController() override;

    void reloadCategory() override;
    void reloadDetail() override;

    void moveItem(const URL& url) override;
    bool isMoving(const std::string& url) const override;

protected:
    void loadView() override;

private:
    void moveEnded(const ExtensionSwitches::Outcome& outcome);

    ExtensionSwitches switches_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
