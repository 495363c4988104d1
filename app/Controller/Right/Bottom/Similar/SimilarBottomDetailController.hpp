#pragma once
// The lower half of "Similar Detail": the module detail bar every cleaning module shows (Back,
// Re-Scan, Clean, the total and the ticked size and count), cleaning the ticked photos. A photo
// listed in two groups counts once in both figures; after a clean the groups left with one photo
// or none go.

#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

class SimilarBottomDetailController : public ModuleBottomDetailController {
public:
    SimilarBottomDetailController();

    void updateSizeView() override;
    void updateSelectItemNumberAndSize() override;
    void done(std::int64_t size, std::int64_t number) override;
};
