#pragma once
// The upper half of "Similar Detail": the groups of similar photos in the category list, one
// SimilarCellView a group, which the search field and the sort pop-up act on; the chosen group's photos in
// the outline; and a preview of the photo chosen, or of the group's first photo. Ticks address a group by its
// `finder` and a photo by its `findex`, so they reach the right rows of the module table whatever the list's
// search and order. Its bottom half is SimilarBottomDetailController.

#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"

#include <QPointer>

class ImageView;
class URL;

class SimilarTopDetailController : public ModuleTopDetailController {
public:
    SimilarTopDetailController();

    QPointer<ImageView> showImageView;

    void reloadData() override;
    void reloadCategory() override;
    void reloadDetail() override;
    // Shows the photo at the URL; one that cannot be read or decoded shows the module's icon.
    virtual void reloadShowImageView(const URL& url);

protected:
    void loadView() override;
};
