#pragma once
// The upper half of "LargeAndOld File Detail": the module detail with all its parts over the four
// size and age categories. A file of both kinds is listed in two categories as two rows with one
// URL: a tick on a file, or the file list's select-all, gives its copy in the other category the
// same state; a tick on a category reaches only that category's rows.

#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"

#include <memory>

class LargeAndOldFileTopDetailController : public ModuleTopDetailController {
public:
    LargeAndOldFileTopDetailController();
    ~LargeAndOldFileTopDetailController() override;

    void viewWillAppear() override;
    void detailUpdateStatus(Button& sender) override;
    void selectAllDetailAction(Button& sender) override;

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
