#pragma once
// The lower half of "Similar Detail": the module detail bar every cleaning module shows (Back,
// Re-Scan, Clean, the total and the ticked size and count), cleaning the ticked photos. A photo
// listed in two groups counts once in both figures; after a clean the groups left with one photo
// or none go. A clean that would take every photo of some groups, the shot gone in every size,
// says so first and offers to keep the first photo of each, the default.

#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

#include <cstdint>

class SimilarBottomDetailController : public ModuleBottomDetailController {
public:
    SimilarBottomDetailController();

    void updateSizeView() override;
    void updateSelectItemNumberAndSize() override;
    bool cleanModule(std::int64_t moduleIndex) override;
    void done(std::int64_t size, std::int64_t number) override;
};
