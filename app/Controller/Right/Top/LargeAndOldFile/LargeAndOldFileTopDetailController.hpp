#pragma once
// The upper half of "LargeAndOld File Detail": the module detail with all its parts over the four
// size and age categories. A file of both kinds is listed in two categories as two rows with one
// URL: a tick on a file, on a category or the file list's select-all gives its copy in the other
// category the same state, so a file shows one tick wherever it is listed.

#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class LargeAndOldFileTopDetailController : public ModuleTopDetailController {
public:
    LargeAndOldFileTopDetailController();
    ~LargeAndOldFileTopDetailController() override;

    void viewWillAppear() override;
    void detailUpdateStatus(Button& sender) override;
    void selectAllDetailAction(Button& sender) override;

protected:
    void tickCategory(Button& sender, std::int64_t index) override;

private:
    // What follows the ticks of the copies; `row` the outline row clicked, none for all of them.
    std::function<void()> afterCopies(std::optional<std::int64_t> row);

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
