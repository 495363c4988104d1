#include "app/Controller/Right/Bottom/Shredder/ShredderBottomOverViewController.hpp"

#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Button.hpp"

ShredderBottomOverViewController::ShredderBottomOverViewController()
    : ModuleBottomOverviewController("Shredder") {}

void ShredderBottomOverViewController::viewDidLoad() {
    ModuleBottomOverviewController::viewDidLoad();
    UIUtil::setBtnAttribute(*scanBtn, UIUtil::localizedString("Select Files"),
                            UIInfo::nsMyUI("module_scan_button_font"));
}

// The button keeps its title whatever the list holds; the scan states of other modules do not
// apply.
void ShredderBottomOverViewController::viewWillAppear() {
    RightBottomViewController::viewWillAppear();
    hasShow = true;
}
