/*
 * Shows the picture of the cleaned module above the freed size. The layout is built once, and each
 * appearance reads the static moduleIndex and cleanSize again, so both must be set before the
 * screen is brought up.
 */
#include "app/Controller/Right/Top/CleanDone/RightTopCleanDoneViewController.hpp"

#include "app/AppModuleService.hpp"
#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/TextField.hpp"

#include <QVBoxLayout>

void RightTopCleanDoneViewController::loadView() {
    auto* root = new View();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(40, 56, 40, 12);
    layout->setSpacing(18);
    imageViews = new ImageView(root);
    imageViews->setFixedSize(146, 146);
    cleanSizeTextField = new TextField(root);
    cleanSizeTextField->setMinimumHeight(40);
    // The layout's own look: the freed size large and centred under the picture.
    cleanSizeTextField->setAlignment(TextAlignment::center);
    // The style's red, green and blue run to 255 and are scaled to 0 to 1 for Color, while alpha
    // is passed on as it is. The font is six points larger than the module title's.
    const MyUI style = UIInfo::nsMyUI("module_title_font");
    cleanSizeTextField->setFont(Font::fontWithName(style.name, style.size + 6));
    cleanSizeTextField->setTextColor(
        Color{style.red / 255, style.green / 255, style.blue / 255, style.alpha});
    layout->addStretch(1);
    layout->addWidget(imageViews, 0, Qt::AlignHCenter);
    layout->addWidget(cleanSizeTextField);
    layout->addStretch(2);
    setView(root);
}

void RightTopCleanDoneViewController::viewWillAppear() {
    RightTopViewController::viewWillAppear();
    view();
    const auto& all = AppModuleService::appModules();
    // An index outside the module table leaves the picture as it was; the size below is still
    // updated.
    if (moduleIndex >= 0 && static_cast<std::size_t>(moduleIndex) < all.size())
        imageViews->setImage(Image::named(all[static_cast<std::size_t>(moduleIndex)].image));
    cleanSizeTextField->setStringValue(UIUtil::byteCountFormatter().string(cleanSize));
}
