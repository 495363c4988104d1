/*
 * Builds the main window's content from two child controllers, child 0 at a fixed width on the
 * left and child 1 filling the rest, and passes the appearance calls on to them. Notifications
 * drive the rest: a language change rewrites the texts on show, and window events put the close,
 * miniaturize and zoom buttons back in place. Both children must be added before viewDidLoad()
 * runs, as that is where their views enter the layout.
 */
#include "app/Controller/RootViewController.hpp"

#include "app/AppModuleService.hpp"
#include "app/Controller/Left/LeftTabSwitchController.hpp"
#include "app/Controller/Left/LeftTableViewController.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/Bottom/RightBottomTabSwitchController.hpp"
#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/Right/Top/RightTopTabSwitchController.hpp"
#include "app/SettingInfo.hpp"
#include "app/SwitchLanguageService.hpp"
#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"

#include <QHBoxLayout>

#include <algorithm>

namespace {

// The list sits one level down, as child 0 of the container that is child 0 of the root. The
// result is null when either has another type, so callers must check it.
LeftTableViewController* leftListOf(RootViewController& root) {
    auto* container = dynamic_cast<LeftTabSwitchController*>(root.child(0));
    return container ? dynamic_cast<LeftTableViewController*>(container->child(0)) : nullptr;
}

} // namespace

RootViewController::RootViewController() = default;

RootViewController::~RootViewController() {
    // The callbacks capture this, so one left registered would run on a destroyed controller.
    for (auto token : observers_)
        NotificationCenter::defaultCenter().removeObserver(token);
}

void RootViewController::loadView() {
    auto* root = new QWidget();
    auto* layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setView(root);
}

void RootViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    SwitchLanguageService::initUserLanguage();

    // The children's views sit side by side: the list at a fixed width, the split taking the rest.
    auto* layout = static_cast<QHBoxLayout*>(view()->layout());
    if (ViewController* left = child(0)) {
        left->view()->setFixedWidth(leftWidth);
        layout->addWidget(left->view());
    }
    if (ViewController* right = child(1)) layout->addWidget(right->view(), 1);

    // Where the Mac has its menu bar, the window has a button at the top of the list.
    menuButton = Button::pushButton("", view());
    menuButton->setBordered(false);
    menuButton->setImage(Image::named("MenuButton"));
    // Placed by hand, outside the layout: x runs from 214 - 38 = 176 to 204, which leaves 10 to
    // the list's right edge.
    menuButton->setGeometry(leftWidth - 38, 6, 28, 24);
    menuButton->setAction([](Button& sender) {
        // The menu opens at the button's lower left corner; without a main menu a click does
        // nothing.
        if (Menu* menu = Application::shared().mainMenu())
            menu->popup(sender.mapToGlobal(QPoint(0, sender.height())));
    });
    menuButton->raise();

    auto& center = NotificationCenter::defaultCenter();
    // The name starts with fileName(), so a sender must build it the same way to be heard here.
    observers_.push_back(center.addObserver(AppModuleService::fileName() + "changeLanguage", nullptr,
                                            [this](const Notification&) { changeLanguages(); }));
    for (const char* name :
         {Window::didEndSheetNotification, Window::didResizeNotification, Window::didUpdateNotification}) {
        // setButtonDown() runs on every one of these events. It computes absolute positions, so
        // repeating it moves nothing further.
        observers_.push_back(
            center.addObserver(name, nullptr, [this](const Notification&) { setButtonDown(); }));
    }
}

void RootViewController::viewWillAppear() {
    for (const auto& c : children())
        c->viewWillAppear();
}

void RootViewController::viewDidAppear() {
    for (const auto& c : children())
        c->viewDidAppear();
    const std::string& edition = AppModuleService::fileName();
    if (edition == "Ostravel" || edition == "Pelgrimond") setLanguage();
    setWindowWithoutTitle();
}

void RootViewController::viewWillDisappear() {
    for (const auto& c : children())
        c->viewWillDisappear();
}

void RootViewController::viewDidDisappear() {
    for (const auto& c : children())
        c->viewDidDisappear();
}

void RootViewController::setLanguage() {
    Menu* menu = Application::shared().mainMenu();
    if (!menu) return;
    for (MenuItem* item : menu->itemArray()) {
        // Both titles are matched by substring, and an item without a submenu is passed over
        // before the inner loop would use it.
        if (item->title().find("Configure") == std::string::npos || !item->submenu()) continue;
        for (MenuItem* entry : item->submenu()->itemArray())
            if (entry->title().find("Language") != std::string::npos) entry->setHidden(true);
    }
}

void RootViewController::setWindowWithoutTitle() {
    // QWidget::window() gives the topmost ancestor, which is the root view itself while it has no
    // parent. The cast therefore also tells whether the view sits in a Window yet.
    auto* window = dynamic_cast<Window*>(view()->window());
    if (!window) return;
    window->titleVisible = false;
    window->isMovableByWindowBackground = true;
    window->titlebarAppearsTransparent = true;
    // Adds one flag and keeps the style bits already set.
    window->styleMask |= WindowStyleMaskFullSizeContentView;
}

void RootViewController::setButtonDown() {
    auto* window = dynamic_cast<Window*>(view()->window());
    if (!window) return;
    Button* close = window->standardWindowButton(WindowButton::closeButton);
    Button* mini = window->standardWindowButton(WindowButton::miniaturizeButton);
    Button* zoom = window->standardWindowButton(WindowButton::zoomButton);
    // The three are placed together or not at all.
    if (!close || !mini || !zoom) return;
    // The Mac places the buttons' lower edges 25 points below the top; y grows downwards here.
    const int top = 25 - close->height();
    const int w = close->width();
    // The buttons move in the window's coordinates, so the content's own offset is added to places
    // chosen within the content.
    const QPoint origin = view()->mapTo(window, QPoint(0, 0));
    // Buttons 14 wide and 14 high in content at (0, 0) get top 11 and left edges 10, 28 and 46,
    // with gaps of 4 between them.
    close->move(origin + QPoint(10, top));
    mini->move(origin + QPoint(w + 14, top));
    zoom->move(origin + QPoint(w + 32, top));
    close->raise();
    mini->raise();
    zoom->raise();
}

void RootViewController::openWindow() {
    Application& app = Application::shared();
    // A modal run still going is ended before a new one starts below.
    app.stopModal();
    // Only an earlier first-start window is closed here: closing any other window (the main one
    // among them) is not what showing this one asks for.
    for (Window* w : app.windows())
        if (w->identifier == MainStoryboard::launchWindowIdentifier()) w->close();
    auto launch = MainStoryboard::instantiateLaunchWindow();
    if (!launch) return;
    // Ownership passes from the smart pointer to Qt: the window deletes itself on closing, and a
    // pointer that still owned it would delete it a second time.
    Window* window = launch.release();
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    // In front of the main window, in its middle.
    if (QWidget* main = view()->window(); main && main->isVisible())
        window->move(main->geometry().center() - QPoint(window->width() / 2, window->height() / 2));
    // Closing the window during the run may delete it, so nothing may use it after this call.
    app.runModal(*window);
}

// The list's current row decides what is refreshed. Any row but 0 runs viewWillAppear() again on
// that module's screens; row 0 either sends the list to the System Status overview or, with that
// on show, refreshes its bottom half.
void RootViewController::changeLanguages() {
    // Set before the list reloads below, so that rows built then find the new bundle.
    LeftTableViewController::languageBundle = SwitchLanguageService::getBundle();
    LeftTableViewController* list = leftListOf(*this);
    if (list) {
        list->view();
        // The list keeps the module the user is on; only its words change.
        const std::int64_t row = std::max<std::int64_t>(list->moduleView->selectedRow(), 0);
        // The row was read before this reload, which may drop the selection; a negative row,
        // meaning none, became 0.
        list->moduleView->reloadData();
        list->moduleView->scrollRowToVisible(row);
        list->moduleView->selectRowIndexes({row}, false);
        list->brandTitle->setStringValue(UIUtil::localizedString(SettingInfo::valueOf("product_name")));
        UIUtil::setTextAttribute(*list->brandTitle, UIInfo::nsMyUI("logo_text_font"), TextAlignment::left);
    }
    // Without a list, row 0 is assumed, which leads to the System Status branch below.
    const std::int64_t currentRow = list ? list->currentRow : 0;
    auto* split = dynamic_cast<RightSplitController*>(child(1));
    if (currentRow != 0) {
        // A module's screens stay on show and write their texts again.
        if (split) {
            // The casts give both pairs one type, which a braced list in a for loop needs. A name
            // with no screen gives null and is skipped.
            for (auto [pane, name] : {std::pair{static_cast<ViewController*>(split->rightTopController),
                                                split->currentRightTopController},
                                      std::pair{static_cast<ViewController*>(split->rightBottomController),
                                                split->currentRightBottomController}})
                if (ViewController* screen = RightSplitController::tabChild(pane, name))
                    screen->viewWillAppear();
        }
        return;
    }
    // Only a stored 0 counts as the overview being on show; a missing entry or another value makes
    // the list convert to (0, 0) instead.
    const auto status = RightSplitController::viewStatusDict.find("System Status");
    if (status == RightSplitController::viewStatusDict.end() || status->second != 0) {
        if (list) list->convertToNewView(0, 0);
        return;
    }
    // The System Status overview is on show already: its bottom half writes its texts again.
    ViewController* bottom = split ? split->child(1) : nullptr;
    // A null at any step carries through to the cast, and then nothing is refreshed.
    if (auto* overview = dynamic_cast<RightBottomViewController*>(bottom ? bottom->child(0) : nullptr))
        overview->viewWillAppear();
}
