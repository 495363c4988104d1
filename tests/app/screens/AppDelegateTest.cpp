// The application delegate: the first-launch check with a fresh and a used defaults file, the
// launch work (kit, status item, popover, monitor, dock menu), re-opening the main window, the
// web links and the language menu.
#include "app/AppDelegate.hpp"
#include "app/AppModuleService.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/StatusView/EventMonitor.hpp"
#include "app/Controller/StatusView/StatusViewController.hpp"
#include "app/ModuleCleanService.hpp"
#include "app/SwitchLanguageService.hpp"
#include "app/System.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/GlobalEventMonitor.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Popover.hpp"
#include "platform/appkit/StatusItem.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/reporting/ReportingKit.hpp"
#include "tests/app/screens/ScreensSupport.hpp"
#include "tests/support/JsonLines.hpp"
#include "tests/support/TempRoot.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QGuiApplication>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

// A workspace that notes, at the moment it is asked, whether the first launch is already recorded.
struct OrderWorkspace : Workspace {
    // Borrowed, not owned: the list passed in has to outlive this workspace, which may stay
    // installed as the shared one after the call that made it returns.
    std::vector<std::string>* calls;
    explicit OrderWorkspace(std::vector<std::string>* c) : calls(c) {}
    bool open(const std::string& url) override {
        // The address and the state of the flag go into one string, so a single comparison checks
        // both which page was opened and that the flag was set by then.
        calls->push_back(url + (UserDefaults::standard().boolean("HasLaunchedOnce") ? " after" : " before"));
        return true;
    }
};

} // namespace

// Fixture for tests that call the delegate's methods directly. Much of what they check is
// process-wide rather than held by a delegate: the standard defaults, the reporting kit, the
// shared workspace and the language bundles. A second AppDelegate in the same test therefore sees
// what the first one left behind, and the set-up and tear-down here clear the language bundle and
// the kit between tests.
class AppDelegateTest : public screens::ScreenTest {
protected:
    TempRoot temp;

    void SetUp() override {
        ScreenTest::SetUp();
        // The bundle is static, so a language switched to by an earlier test would otherwise still
        // be in effect here.
        SwitchLanguageService::bundle.reset();
    }
    void TearDown() override {
        // Some tests start the kit themselves and others through applicationDidFinishLaunching;
        // stopping it here covers both, also when a test ended early on a failed ASSERT.
        ReportingKit::stop();
        SwitchLanguageService::bundle.reset();
        ScreenTest::TearDown();
    }
    // Built from the same dataFolder() that the tests pass to ReportingKit::start, so it names the
    // file that kit writes to.
    std::filesystem::path events() const {
        return std::filesystem::path(AppDelegate::dataFolder()) / ReportingKit::eventsFileName;
    }
};

TEST_F(AppDelegateTest, TheFirstLaunchIsRecordedBeforeTheWelcomePageAndTheKitHearsOfIt) {
    // Takes the place of the workspace set up for the test but fills the same list, so the entries
    // here lack the "open " prefix seen in the other tests.
    Workspace::setShared(std::make_unique<OrderWorkspace>(&workspaceCalls));
    // The kit is started by hand because this test runs the first-launch check alone, without
    // applicationDidFinishLaunching.
    ASSERT_TRUE(ReportingKit::start(AppDelegate::dataFolder(), {}));
    AppDelegate delegate;
    testing::internal::CaptureStdout();
    delegate.checkFirstTimeLaunch();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(delegate.isFirstLaunch());
    EXPECT_TRUE(UserDefaults::standard().boolean("HasLaunchedOnce"));
    EXPECT_EQ(workspaceCalls, std::vector<std::string>{"https://tidvel.korvan.com/welcome after"});
    EXPECT_NE(out.find("successfully opened"), std::string::npos);
    // The event is waited for rather than read straight after the call. The count is asserted
    // before lines[0] is used, because indexing an empty result would be undefined.
    const auto lines = waitForJsonLines(events(), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["name"], "First Launch");
    EXPECT_EQ(lines[0]["attributes"], (nlohmann::json{{"model", System::model()}}));

    // The file outlives the process: the next start finds it and does nothing.
    UserDefaults::resetStandardUserDefaults();
    // A new delegate plays the next start. The order-noting workspace is still installed, so a
    // list that stays at one entry shows that no second page was opened.
    AppDelegate later;
    later.checkFirstTimeLaunch();
    EXPECT_FALSE(later.isFirstLaunch());
    EXPECT_EQ(workspaceCalls.size(), 1u);
    // The absence of an event cannot be waited for, so a stray one gets 30 ms to reach the file.
    // Without the pause the check below could be met by the first line alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(waitForJsonLines(events(), 1).size(), 1u);
}

TEST_F(AppDelegateTest, AUsedDefaultsFileOpensNothingAndPostsNothing) {
    UserDefaults::standard().set(PropertyList(true), "HasLaunchedOnce");
    // The flag is written out before the shared defaults are dropped, so that the delegate finds
    // it in the file and not merely in memory.
    UserDefaults::standard().synchronize();
    UserDefaults::resetStandardUserDefaults();
    ASSERT_TRUE(ReportingKit::start(AppDelegate::dataFolder(), {}));
    AppDelegate delegate;
    delegate.checkFirstTimeLaunch();
    EXPECT_FALSE(delegate.isFirstLaunch());
    EXPECT_TRUE(workspaceCalls.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Stronger than an empty file: a started kit that was given no event has not even created one.
    EXPECT_FALSE(std::filesystem::exists(events()));
}

TEST_F(AppDelegateTest, AFailedOpenWritesNoLineButTheLaunchStillCounts) {
    setWorkspaceAnswer(false);
    ASSERT_TRUE(ReportingKit::start(AppDelegate::dataFolder(), {}));
    AppDelegate delegate;
    testing::internal::CaptureStdout();
    delegate.checkFirstTimeLaunch();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("successfully opened"), std::string::npos);
    // The flag is set whether or not the page opened, so a failed open is not tried again at the
    // next start. The event below is likewise posted regardless of the outcome.
    EXPECT_TRUE(UserDefaults::standard().boolean("HasLaunchedOnce"));
    EXPECT_EQ(waitForJsonLines(events(), 1).size(), 1u);
}

TEST_F(AppDelegateTest, LaunchingSetsUpTheStatusItemPopoverMonitorAndDockMenu) {
    UserDefaults::standard().set(PropertyList(true), "HasLaunchedOnce");
    AppDelegate delegate;
    // The status item and an empty dock menu exist as soon as the delegate is constructed; the
    // image and the dock entry come with applicationDidFinishLaunching, so both states are
    // checked.
    EXPECT_EQ(delegate.statusItem->length(), 30);
    EXPECT_EQ(delegate.statusItem->imageName(), "");
    Menu* dock = delegate.applicationDockMenu();
    EXPECT_EQ(dock->title(), "MyMenu");
    EXPECT_TRUE(dock->itemArray().empty());

    // Monitors are counted process-wide, so the test compares against the number before launch
    // instead of assuming it starts at zero.
    const std::size_t monitors = GlobalEventMonitor::monitorCount();
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(ReportingKit::isStarted());
    EXPECT_EQ(ReportingKit::folder(), AppDelegate::dataFolder());
    EXPECT_EQ(delegate.statusItem->imageName(), "Status");
    EXPECT_TRUE(Image::named("Status"));
    // The cast gives null both for a missing controller and for one of another type, so this one
    // check covers the two.
    EXPECT_NE(dynamic_cast<StatusViewController*>(delegate.popover->contentViewController()), nullptr);
    EXPECT_EQ(GlobalEventMonitor::monitorCount(), monitors + 1);
    // Launching fills the existing dock menu and does not replace it, so a pointer taken earlier
    // stays good.
    EXPECT_EQ(delegate.applicationDockMenu(), dock);
    ASSERT_EQ(dock->itemArray().size(), 1u);
    EXPECT_EQ(dock->itemArray()[0]->title(), "Open Tidvel");
    // Offscreen there is no tray to bring the windows back, so the last one closed ends the run.
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());

    // A click on the status item opens the popover, a second closes it; a left click elsewhere
    // closes an open popover, a right click does not.
    delegate.statusItem->performClick();
    EXPECT_TRUE(delegate.popover->isShown());
    GlobalEventMonitor::post(MonitoredEvent{EventType::rightMouseDown});
    EXPECT_TRUE(delegate.popover->isShown());
    GlobalEventMonitor::post(MonitoredEvent{EventType::leftMouseDown});
    EXPECT_FALSE(delegate.popover->isShown());
    // With the popover already closed, another left click must leave it closed. A monitor that
    // simply toggled would pass the check before this one and open the popover again here.
    GlobalEventMonitor::post(MonitoredEvent{EventType::leftMouseDown});
    EXPECT_FALSE(delegate.popover->isShown());
    // The direct call and the status item's click work on the same state: what one opens, the
    // other closes.
    delegate.togglePopover();
    EXPECT_TRUE(delegate.popover->isShown());
    delegate.statusItem->performClick();
    EXPECT_FALSE(delegate.popover->isShown());
}

TEST_F(AppDelegateTest, ReopeningBringsBackOnlyTheMainWindows) {
    // The second name begins with "mainWindow", so matching by prefix would wrongly show it; the
    // third window has no name at all.
    Window main("mainWindow"), other("mainWindowSettings"), plain;
    AppDelegate delegate;
    // The argument says whether windows are visible. It is true here although main is hidden, and
    // main stays hidden: the delegate goes by the argument and does not look for itself.
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(plain.isVisible());
    main.hide();
}

TEST_F(AppDelegateTest, LinkActionsOpenTheirSettingAsTheLanguageGivesIt) {
    AppDelegate delegate;
    // Pointers to members let one loop run every link action in the table. They are called with a
    // null sender, so none of these actions may depend on who sent it.
    struct Case {
        void (AppDelegate::*action)(QObject*);
        const char* url;
    };
    const Case cases[] = {{&AppDelegate::supportAction, "https://tidvel.korvan.com/support"},
                          {&AppDelegate::homeAction, "https://tidvel.korvan.com/"},
                          {&AppDelegate::productAction, "https://tidvel.korvan.com/products"},
                          {&AppDelegate::helpAction, "https://tidvel.korvan.com/help"},
                          {&AppDelegate::feedbackAction, "https://tidvel.korvan.com/feedback"},
                          {&AppDelegate::checkForUpdateAction, "https://tidvel.korvan.com/update"},
                          {&AppDelegate::fackbookAction, "https://www.facebook.com/tidvel"}};
    for (const auto& c : cases) {
        // Cleared on each round, so the comparison proves that one action opened exactly one
        // address.
        workspaceCalls.clear();
        (delegate.*c.action)(nullptr);
        EXPECT_EQ(workspaceCalls, std::vector<std::string>{std::string("open ") + c.url});
    }
    // A language table may map the English address to a page of its own; addresses it does not
    // map stay as they are.
    const auto lproj = temp.makeFolder("/fr.lproj");
    // The table is keyed by the whole English address. It has an entry for the home page alone, so
    // homeAction gets the French address while helpAction falls back to its own key.
    PropertyList(PropertyList::Dictionary{
                     {"https://tidvel.korvan.com/", PropertyList("https://tidvel.korvan.com/fr/")}})
        .write((lproj / "English.strings").string());
    // Links follow this bundle and not SwitchLanguageService::bundle, which SetUp left empty. It
    // stays in effect for the rest of the test, which is why the alert text below is compared
    // through localizedString.
    LeftTableViewController::languageBundle = Bundle::atPath(lproj.string());
    ASSERT_TRUE(LeftTableViewController::languageBundle);
    workspaceCalls.clear();
    delegate.homeAction(nullptr);
    delegate.helpAction(nullptr);
    EXPECT_EQ(workspaceCalls, (std::vector<std::string>{"open https://tidvel.korvan.com/fr/",
                                                        "open https://tidvel.korvan.com/help"}));

    // A link that could not be opened is told to the user, and no success is written.
    setWorkspaceAnswer(false);
    workspaceCalls.clear();
    alerts.clear();
    testing::internal::CaptureStdout();
    delegate.supportAction(nullptr);
    EXPECT_TRUE(testing::internal::GetCapturedStdout().empty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informative,
              LeftTableViewController::localizedString("The link could not be opened."));
    // The workspace succeeds again, so the silence checked below comes from the text being
    // rejected and not from a failed open.
    setWorkspaceAnswer(true);
    alerts.clear();

    // A text that forms no URL opens nothing and writes nothing.
    workspaceCalls.clear();
    testing::internal::CaptureStdout();
    // The space is what keeps this from being a URL. Unlike a failed open, it raises no alert and
    // does not reach the workspace.
    AppDelegate::openLink("https://tidvel.korvan.com/a page");
    EXPECT_TRUE(testing::internal::GetCapturedStdout().empty());
    EXPECT_TRUE(workspaceCalls.empty());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(AppDelegateTest, TheLanguageMenuMovesItsMarkSwitchesAndTellsEveryone) {
    ASSERT_TRUE(ReportingKit::start(AppDelegate::dataFolder(), {}));
    AppDelegate delegate;
    Menu menu("Language");
    MenuItem* english = menu.addItem("English");
    MenuItem* chinese = menu.addItem("繁體中文");
    MenuItem* other = menu.addItem("Klingon");
    // What each screen finds when it is told: the language folder already switched, the mark
    // already moved, the delegate as sender.
    std::vector<std::string> told;
    // No sender is given as a filter, so a post from the wrong object still arrives and shows up
    // as " other sender" in the recorded text.
    auto token = NotificationCenter::defaultCenter().addObserver(
        AppModuleService::fileName() + "changeLanguage", nullptr, [&](const Notification& n) {
            // This runs before languageAction returns, since the test reads the list straight
            // after each call. The recorded text is thus a snapshot taken in the middle of the
            // switch, and it fixes the order: bundle, mark, then notification.
            auto bundle = SwitchLanguageService::getBundle();
            told.push_back(
                (bundle ? std::filesystem::path(bundle->bundlePath()).filename().string() : "-") +
                (delegate.lastMenuItem && delegate.lastMenuItem->state() == 1 ? " marked" : " unmarked") +
                (n.object == &delegate ? "" : " other sender"));
        });
    auto notified = [&] { return static_cast<int>(told.size()); };

    // A sender that is not a menu item is ignored altogether: no notification, no mark, and no
    // event among the three counted at the end.
    QObject notAnItem;
    delegate.languageAction(&notAnItem);
    EXPECT_EQ(notified(), 0);
    EXPECT_FALSE(delegate.lastMenuItem);

    delegate.languageAction(chinese);
    EXPECT_EQ(SwitchLanguageService::userLanguage(), "zh-Hant");
    ASSERT_TRUE(SwitchLanguageService::getBundle());
    EXPECT_EQ(chinese->state(), 1);
    EXPECT_EQ(delegate.lastMenuItem, chinese);
    EXPECT_EQ(told, std::vector<std::string>{"zh-Hant.lproj marked"});

    // Choosing the marked item again must leave it marked. That needs the old mark cleared before
    // the new one is set; the other way round, the item would end at 0. Everyone is still told a
    // second time.
    delegate.languageAction(chinese);
    EXPECT_EQ(chinese->state(), 1);
    EXPECT_EQ(notified(), 2);

    // For a title without a known language the mark moves and the notification goes out all the
    // same; just the saved language and its bundle stay at zh-Hant.
    delegate.languageAction(other);
    EXPECT_EQ(SwitchLanguageService::userLanguage(), "zh-Hant");
    EXPECT_EQ(chinese->state(), 0);
    EXPECT_EQ(other->state(), 1);
    EXPECT_EQ(english->state(), 0);
    EXPECT_EQ(told, (std::vector<std::string>{"zh-Hant.lproj marked", "zh-Hant.lproj marked",
                                              "zh-Hant.lproj marked"}))
        << "an unknown title keeps the language";

    const auto lines = waitForJsonLines(events(), 3);
    ASSERT_EQ(lines.size(), 3u);
    // A multiset ignores the order of the lines but keeps duplicates, so the title chosen twice
    // has to appear twice.
    std::multiset<std::string> titles;
    for (const auto& l : lines) {
        EXPECT_EQ(l["name"], "LanguageEvent");
        titles.insert(l["attributes"]["title"]);
    }
    EXPECT_EQ(titles, (std::multiset<std::string>{"繁體中文 ChangePath Button", "繁體中文 ChangePath Button",
                                                  "Klingon ChangePath Button"}));
    // The observer refers to local variables of this test, so it has to be gone before they are.
    NotificationCenter::defaultCenter().removeObserver(token);
}

namespace {

// Lists one level in menu order without entering submenus, so each submenu has to be compared on
// its own.
std::vector<std::string> titles(const Menu& menu) {
    std::vector<std::string> out;
    for (MenuItem* item : menu.itemArray())
        out.push_back(item->title());
    return out;
}

// at() throws for an index past the end, so a menu that has lost an entry fails the test instead
// of reading beyond the list.
Menu* submenuOf(const Menu& menu, std::size_t index) {
    return menu.itemArray().at(index)->submenu();
}

} // namespace

// The window's menu and the tray's read in the interface language each time they open, and the
// language menu marks the language in effect from the start.
TEST_F(AppDelegateTest, TheMenusReadInTheInterfaceLanguageAndMarkItFromTheStart) {
    UserDefaults::standard().set(PropertyList(true), "HasLaunchedOnce");
    // Saved before the delegate and the menu are made, because the first mark is checked with no
    // menu having opened.
    UserDefaults::standard().set(PropertyList("ja"), SwitchLanguageService::LocalLanguageKey);
    AppDelegate delegate;
    // Declared after the delegate it is given, so it is destroyed first, while that delegate still
    // exists.
    std::unique_ptr<Menu> menu = MainStoryboard::instantiateMainMenu(delegate);
    // Entry 3, counted from zero, is "Configure", and the first entry of its submenu holds the
    // languages.
    Menu* languages = submenuOf(*submenuOf(*menu, 3), 0);
    ASSERT_TRUE(languages);
    // Collects every marked title instead of the first one found, so a second mark left on by
    // mistake fails the comparison just as a missing one does.
    auto marked = [&] {
        std::vector<std::string> out;
        for (MenuItem* item : languages->itemArray())
            if (item->state() == 1) out.push_back(item->title());
        return out;
    };
    EXPECT_EQ(marked(), std::vector<std::string>{"日本語"}) << "before the menu ever opened";
    EXPECT_EQ(delegate.lastMenuItem, languages->item("日本語"));
    // The labels are English while the mark is on 日本語: the saved language decides the first mark
    // but does not by itself translate the menu.
    EXPECT_EQ(titles(*menu),
              (std::vector<std::string>{"Tidvel Home Page", "Products", "Check for Updates...", "Configure",
                                        "Help", "Support", "Send Feedback", "Facebook", "Quit Tidvel"}));

    delegate.applicationDidFinishLaunching();
    auto* tray = static_cast<Menu*>(delegate.statusItem->menu());
    ASSERT_TRUE(tray);

    // The interface turns German; the next opening of each menu shows it.
    SwitchLanguageService::bundle = screens::languageFolder("de");
    // Both bundles are set directly, without languageAction, so no change notification goes out
    // and the menus have to pick up the new language when they open.
    LeftTableViewController::languageBundle = screens::languageFolder("de");
    // Calling aboutToShow stands for opening a menu without putting it on screen. The language
    // submenu and the tray menu are separate menus and get their own call.
    menu->aboutToShow();
    languages->aboutToShow();
    tray->aboutToShow();
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{
                                 "Tidvel-Homepage", "Produkte", "Nach Updates suchen...", "Konfigurieren",
                                 "Hilfe", "Support", "Feedback senden", "Facebook", "Tidvel beenden"}));
    // This submenu got no aboutToShow of its own, yet it reads in German: its titles are renewed
    // along with the menus around it.
    EXPECT_EQ(titles(*submenuOf(*menu, 3)), (std::vector<std::string>{"Sprache", "Einstellungen..."}));
    // Each language keeps its own name whatever the interface language is. languageAction
    // recognises an item by that title, so translating these would break the choice.
    EXPECT_EQ(titles(*languages),
              (std::vector<std::string>{"English", "日本語", "français", "Español", "Deutsch", "繁體中文"}));
    // No item was chosen, so the mark was worked out again on opening from the language in effect,
    // and the one on 日本語 was removed.
    EXPECT_EQ(marked(), std::vector<std::string>{"Deutsch"});
    EXPECT_EQ(titles(*tray), (std::vector<std::string>{"Tidvel öffnen", "Tidvel beenden"}));

    // Choosing a language still works by the item's own title.
    delegate.languageAction(languages->item("français"));
    // Choosing moves the mark at once; the menu does not have to open again.
    EXPECT_EQ(marked(), std::vector<std::string>{"français"});
    EXPECT_EQ(SwitchLanguageService::userLanguage(), "fr");
}

// Quitting while a clean, a shred or a store's erase runs would leave it half done: the
// application asks first, and quits only when told to. With nothing running it asks nothing.
TEST_F(AppDelegateTest, QuittingWhileACleanRunsAsksFirst) {
    UserDefaults::standard().set(PropertyList(true), "HasLaunchedOnce");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(delegate.applicationShouldTerminate());
    Application::shared().terminate();
    EXPECT_TRUE(alerts.empty());

    // The engine's clean of Junk File, the Shredder's run and the Privacy erase each take their
    // module's turn.
    for (const std::int64_t module : {std::int64_t{2}, std::int64_t{9}, std::int64_t{11}}) {
        // Takes the module's turn, which is what the delegate looks at; no files are cleaned. The
        // endClean at the bottom of the loop must match it, or the final check would still find a
        // clean running and ask.
        ASSERT_TRUE(ModuleCleanService::beginClean(module));
        alerts.clear();
        // The answer is set before the call because the alert is answered during it. The first
        // button is Cancel and gives false, the second is Quit and gives true.
        answer = alertFirstButtonReturn;
        EXPECT_FALSE(delegate.applicationShouldTerminate()) << module;
        ASSERT_EQ(alerts.size(), 1u) << module;
        EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Cancel", "Quit"}));
        answer = alertSecondButtonReturn;
        EXPECT_TRUE(delegate.applicationShouldTerminate()) << module;
        // The application's own Quit asks the same question.
        alerts.clear();
        answer = alertFirstButtonReturn;
        // Answered with Cancel, so the request is refused and the test can go on; one alert shows
        // that this route asks once and not twice.
        Application::shared().terminate();
        EXPECT_EQ(alerts.size(), 1u) << module;
        ModuleCleanService::endClean(module);
    }
    alerts.clear();
    // With all three turns given back, quitting is silent again, so the question depends on a
    // running clean and not on one having run before.
    EXPECT_TRUE(delegate.applicationShouldTerminate());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(AppDelegateTest, ClosingTheLastWindowWhileACleanRunsAsksFirst) {
    UserDefaults::standard().set(PropertyList(true), "HasLaunchedOnce");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    // This setting belongs to the whole process and the cases below change it, so it is kept here
    // and put back at the end.
    const bool quits = QGuiApplication::quitOnLastWindowClosed();
    Window window;
    window.show();
    // Closing counts as closing the last window only if no other one is visible, so anything else
    // still showing is hidden first.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &window && w->isVisible()) w->hide();

    // The answer matters only where asked is 1; in the other cases it is Cancel, so an unexpected
    // question would also keep the window open and fail the stays check.
    struct Case {
        const char* what;
        bool quitsOnLastWindow;
        bool cleaning;
        ModalResponse answer;
        std::size_t asked;
        bool stays;
    };
    // The first two cases differ only in the button pressed. The last two each drop one condition,
    // a running clean or quitting with the last window, and show that both are needed before
    // anything is asked.
    const Case cases[] = {
        {"cancelled during a clean", true, true, alertFirstButtonReturn, 1, true},
        {"quit during a clean", true, true, alertSecondButtonReturn, 1, false},
        {"no clean runs", true, false, alertFirstButtonReturn, 0, false},
        {"the application keeps running without windows", false, true, alertFirstButtonReturn, 0, false},
    };
    for (const Case& c : cases) {
        QGuiApplication::setQuitOnLastWindowClosed(c.quitsOnLastWindow);
        if (c.cleaning) {
            ASSERT_TRUE(ModuleCleanService::beginClean(2)) << c.what;
        }
        // An earlier case may have closed the window, so each one starts by showing it again.
        window.show();
        alerts.clear();
        answer = c.answer;
        // In the first case the question is answered with Cancel and the close is refused, so the
        // window is still visible afterwards; with Quit it goes.
        window.close();
        EXPECT_EQ(alerts.size(), c.asked) << c.what;
        EXPECT_EQ(window.isVisible(), c.stays) << c.what;
        // Given back whichever button was pressed, so the next case can take the same module's
        // turn.
        if (c.cleaning) ModuleCleanService::endClean(2);
    }
    QGuiApplication::setQuitOnLastWindowClosed(quits);
}
