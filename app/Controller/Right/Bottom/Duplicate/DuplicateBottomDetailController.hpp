#pragma once
// The lower half of "Duplicate Detail": the module detail bar every cleaning module shows,
// cleaning the ticked copies. The sizes it shows count a file once, however many of its hard
// links are listed, and only when every listed link to it goes; after a clean the groups left
// with one copy are dropped and the per-kind pane above follows.

#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"
#include "app/Duplicate/DuplicateService.hpp"

#include <vector>

class DuplicateTopKindController;

class DuplicateBottomDetailController : public ModuleBottomDetailController {
public:
    DuplicateBottomDetailController();

    void updateSelectItemNumberAndSize() override;
    // The usual question, unless every copy of some groups is ticked: then it says so and offers to
    // keep the first copy of each, the default, beside removing them all and cancelling.
    bool cleanModule(std::int64_t moduleIndex) override;
    void updateTopView() override;
    void done(std::int64_t size, std::int64_t number) override;
    using ModuleBottomDetailController::done;

    // The per-kind pane, along the detail frame and its kind switch; none outside the frame.
    DuplicateTopKindController* kindPane() const;

private:
    // The files the running clean was asked to remove, taken as it started.
    std::vector<DuplicateService::ListedFile> cleaning_;
};
