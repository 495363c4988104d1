#pragma once
// The upper half of "Similar Detail": the groups of similar photos in the category list, one
// SimilarCellView a group, which the search field and the sort pop-up act on; the chosen group's photos in
// the outline; and a preview of the photo chosen, or of the group's first photo. Ticks address a group by its
// `finder` and a photo by its `findex`, so they reach the right rows of the module table whatever the list's
// search and order. Its bottom half is SimilarBottomDetailController.

#include "app/Controller/Right/Top/ModuleTopDetailController.hpp"

#include <QPointer>

#include <functional>
#include <memory>

class ImageView;
class URL;

class SimilarTopDetailController : public ModuleTopDetailController {
public:
    SimilarTopDetailController();
    ~SimilarTopDetailController() override;

    QPointer<ImageView> showImageView;

    void reloadData() override;
    void reloadCategory() override;
    void reloadDetail() override;
    // The placeholder group and its row refuse every tick, the select-alls included. A photo may
    // stand in more than one group: a tick of its row, of its group, and the select-alls tick it in
    // every group, the copies after the click, on the main queue, and the lists and their
    // select-all boxes follow.
    void categoryUpdateStatus(Button& sender) override;
    void detailUpdateStatus(Button& sender) override;
    void selectAllCategoryAction(Button& sender) override;
    void selectAllDetailAction(Button& sender) override;
    // Shows the photo at the URL; one that cannot be read or decoded shows the module's icon.
    virtual void reloadShowImageView(const URL& url);

protected:
    void loadView() override;
    void tickCategory(Button& sender, std::int64_t index) override;

private:
    // Whether the list shows only the placeholder; a refused box is set back off and says why.
    bool showsPlaceholder() const;
    void refuse(Button& box);
    // What follows the ticks of a photo's copies in the other groups: the lists show the marks.
    std::function<void()> afterCopies(bool rebuildOutline);
    // The group list shows the module table's marks, and the select-alls what the lists show.
    void showGroupMarks();

    // The reloads posted by the ticks find the screen gone once it is.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
