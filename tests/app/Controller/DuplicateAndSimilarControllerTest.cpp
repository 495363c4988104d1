// The settings sheet of the two finders: which size texts a save takes, the threshold list, and
// the sheet opened by the configure action, saved and refused.
#include "app/Controller/Configure-Settings/DuplicateAndSimilarController.hpp"
#include "app/Controller/AppDelegate.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/Duplicate/DuplicateService.hpp"
#include "app/Similar/SimilarService.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/InputField.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <QApplication>
#include <QTimer>

#include <limits>

namespace {

using Sheet = DuplicateAndSimilarController;

class DuplicateAndSimilarControllerTest : public screens::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Both settings are static, so they are reset before and after each test. 0 and 3 are also
        // the values the first opening expects to show.
        DuplicateService::size = 0;
        SimilarService::threshold = 3;
    }
    void TearDown() override {
        DuplicateService::size = 0;
        SimilarService::threshold = 3;
        ScreenTest::TearDown();
    }

    // The configure action makes its window itself, so the sheet is looked up by identifier among
    // the open windows. Hidden windows are passed over, and null means that no sheet is on screen.
    static Window* openSheet() {
        for (Window* w : Window::windows())
            if (w->identifier == "Configure" && w->isVisible()) return w;
        return nullptr;
    }
    // Null for a null window as well as for one with another content controller, so it can wrap
    // openSheet() and be checked once.
    static Sheet* sheetOf(Window* window) {
        return window ? dynamic_cast<Sheet*>(window->contentViewController()) : nullptr;
    }
    // Index of the first item with this title, or -1 if there is none. Callers use the result
    // directly as an index, so pass only titles the list holds.
    static std::int64_t itemOf(PopUpButton& list, const std::string& title) {
        for (std::size_t i = 0; i < list.itemArray().size(); ++i)
            if (list.itemArray()[i].title == title) return static_cast<std::int64_t>(i);
        return -1;
    }
};

TEST_F(DuplicateAndSimilarControllerTest, TheSizeTextsASaveTakes) {
    // The largest size that can be multiplied by 1024 within 64 bits: 9223372036854775807 / 1024 =
    // 9007199254740991. One more, times 1024, is exactly 2^63 and overflows.
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max() / 1024;
    const std::string integer = "The number entered can only be an integer";
    const std::string negative = "The minimum size cannot be negative";
    const std::string large = "The number entered is too large";
    struct Case {
        const char* text;
        // Tells whether the text has the form of an integer, whatever its sign or size. Of the two
        // fields below exactly one is set in each row: the size a save takes, or the message that
        // refuses it.
        bool integer;
        std::optional<std::int64_t> size;
        std::optional<std::string> refusal;
    };
    // White space around the number, a plus sign and leading zeros are accepted; inner spaces,
    // fractions and a lone sign are not. Form is judged apart from range: "-5" and the long row of
    // nines count as integers and are refused as negative and too large, not as malformed.
    const Case cases[] = {
        {"12", true, 12, {}},
        {"+12", true, 12, {}},
        {"0", true, 0, {}},
        {"-0", true, 0, {}},
        {" 12", true, 12, {}},
        {"12 ", true, 12, {}},
        {"\t12\n", true, 12, {}},
        {"007", true, 7, {}},
        {"-5", true, std::nullopt, negative},
        {" -12 ", true, std::nullopt, negative},
        {"", false, std::nullopt, integer},
        {"   ", false, std::nullopt, integer},
        {"abc", false, std::nullopt, integer},
        {"12abc", false, std::nullopt, integer},
        {"1.5", false, std::nullopt, integer},
        {"1 2", false, std::nullopt, integer},
        {"+", false, std::nullopt, integer},
        {"--1", false, std::nullopt, integer},
        {"9007199254740991", true, largest, {}},
        {"9007199254740992", true, std::nullopt, large},
        {"99999999999999999999999", true, std::nullopt, large},
    };
    for (const Case& c : cases) {
        // The quotes in the failure text make blank and padded inputs visible.
        EXPECT_EQ(Sheet::isPurnInt(c.text), c.integer) << '"' << c.text << '"';
        EXPECT_EQ(Sheet::minimumSize(c.text), c.size) << '"' << c.text << '"';
        EXPECT_EQ(Sheet::refusal(c.text), c.refusal) << '"' << c.text << '"';
    }
}

TEST_F(DuplicateAndSimilarControllerTest, TheFirstOpeningShowsTheSettingsAndMarksThree) {
    std::unique_ptr<Window> made = MainStoryboard::instantiateWindow("Configure");
    ASSERT_NE(made, nullptr);
    Window& window = *made;
    window.show();
    // Runs the events that showing the window has queued, so the sheet is settled before its
    // controls are read.
    QApplication::processEvents();
    auto* sheet = sheetOf(&window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->duplicateText->stringValue(), "0");
    EXPECT_EQ(sheet->duplicateTitle->stringValue(), "Duplicate Configure");
    EXPECT_EQ(sheet->similarTitle->stringValue(), "Similar Configure");
    // Collecting every marked title, instead of asking only about "3", also catches a second mark.
    std::vector<std::string> marked;
    for (const PopUpButton::Item& item : sheet->sortBtn->itemArray())
        if (item.state == StateOn) marked.push_back(item.title);
    EXPECT_EQ(marked, std::vector<std::string>{"3"});
    // The caption names the threshold in force, not only what the list is for.
    EXPECT_EQ(sheet->sortBtn->title(), "Threshold:3");
    // With the title hidden and the content reaching under the title bar, the background is what
    // the user drags the window by.
    EXPECT_FALSE(window.titleVisible);
    EXPECT_TRUE(window.isMovableByWindowBackground);
    EXPECT_TRUE(window.styleMask & WindowStyleMaskFullSizeContentView);
    // The picture is for looking at; the result of save() is not checked, so a failed write does
    // not fail the test.
    window.grab().save(QString::fromStdString(screens::screenshotPath("duplicate-settings.png").string()));
}

TEST_F(DuplicateAndSimilarControllerTest, APickedThresholdAppliesAtOnceAndStaysMarked) {
    {
        // This scope destroys the first window and sheet, so the second sheet can get the 5 only
        // from SimilarService::threshold.
        Window window("Configure");
        window.setContentViewController(std::make_unique<Sheet>());
        window.show();
        QApplication::processEvents();
        Sheet* sheet = sheetOf(&window);
        // The pick alone changes the threshold; saveBtn has not been clicked yet.
        sheet->sortBtn->chooseItem(itemOf(*sheet->sortBtn, "5"));
        EXPECT_EQ(SimilarService::threshold, 5);
        EXPECT_EQ(sheet->sortBtn->title(), "Threshold:5");
        // A count of 1 shows that the mark on 3 went away when 5 was picked.
        std::size_t on = 0;
        for (const PopUpButton::Item& item : sheet->sortBtn->itemArray())
            on += item.state == StateOn;
        EXPECT_EQ(on, 1u);
        // A save refused afterwards keeps the threshold.
        sheet->duplicateText->setStringValue("abc");
        sheet->saveBtn->performClick();
        EXPECT_EQ(SimilarService::threshold, 5);
        // The caption itself is no threshold.
        sheet->sortBtn->chooseItem(0);
        EXPECT_EQ(SimilarService::threshold, 5);
        // The caption loses its number while the setting stays at 5; the sheet opened next shows
        // "Threshold:5" again.
        EXPECT_EQ(sheet->sortBtn->title(), "Threshold:");
    }
    Window again("Configure");
    again.setContentViewController(std::make_unique<Sheet>());
    again.show();
    QApplication::processEvents();
    Sheet* sheet = sheetOf(&again);
    EXPECT_EQ(sheet->sortBtn->itemArray()[static_cast<std::size_t>(itemOf(*sheet->sortBtn, "5"))].state,
              StateOn);
    // 3 carries the mark on a first opening, so this shows that the mark follows the setting and
    // not a fixed default.
    EXPECT_EQ(sheet->sortBtn->itemArray()[static_cast<std::size_t>(itemOf(*sheet->sortBtn, "3"))].state,
              StateOff);
    EXPECT_EQ(sheet->sortBtn->title(), "Threshold:5");
}

TEST_F(DuplicateAndSimilarControllerTest, TheConfigureActionRunsTheSheetUntilAValidSave) {
    TempRoot temp;
    auto main = MainStoryboard::instantiateMainWindow();
    main->showWindow();
    // Gives the main window a position chosen here, so the comparison of centres does not rest on
    // a default placement.
    main->contentWindow()->move(240, 160);
    // A bystander that must still be visible once the modal run is over.
    Window other("Other");
    other.show();
    QApplication::processEvents();
    std::vector<std::string> tries;
    bool refusedStaysOpen = false;
    QPoint sheetCentre, mainCentre;
    // configureAction() blocks until the sheet is saved, so the user's steps are queued
    // beforehand. The zero timer fires from the event loop of the modal run, when the sheet is
    // already open.
    QTimer::singleShot(0, [&] {
        Sheet* sheet = sheetOf(openSheet());
        ASSERT_NE(sheet, nullptr);
        // Both centres are taken now because the sheet is gone by the time configureAction()
        // returns.
        sheetCentre = openSheet()->frameGeometry().center();
        mainCentre = main->contentWindow()->frameGeometry().center();
        // The valid text has to come last: it ends the modal run, and no sheet would be left for
        // another try.
        for (const char* text : {"-5", "12abc", " 64 "}) {
            tries.push_back(text);
            sheet->duplicateText->setStringValue(text);
            sheet->saveBtn->performClick();
            // After the second refusal and before the valid save is the last moment at which the
            // sheet must still be open and modal.
            if (tries.size() == 2)
                refusedStaysOpen = openSheet() != nullptr && Application::shared().isRunningModal();
        }
    });
    AppDelegate delegate;
    delegate.configureAction(nullptr); // returns once a save ends the modal run
    QApplication::processEvents();

    EXPECT_TRUE(refusedStaysOpen);
    // The sheet comes up over the main window.
    EXPECT_LE((sheetCentre - mainCentre).manhattanLength(), 2) << sheetCentre.x() << "," << sheetCentre.y();
    // An ASSERT, because the loop below indexes the two entries of said by the number of alerts.
    ASSERT_EQ(alerts.size(), 2u);
    // Each refusal says what is wrong with the text.
    const char* const said[] = {"The minimum size cannot be negative",
                                "The number entered can only be an integer"};
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        const screens::ShownAlert& a = alerts[i];
        EXPECT_EQ(a.message, UIUtil::localizedString("ERROR"));
        EXPECT_EQ(a.informative, UIUtil::localizedString(said[i]));
        EXPECT_EQ(a.buttons, std::vector<std::string>{UIUtil::localizedString("OK")});
    }
    // " 64 " is stored as 64: trimmed, but not multiplied by 1024.
    EXPECT_EQ(DuplicateService::size, 64);
    EXPECT_EQ(openSheet(), nullptr);
    EXPECT_FALSE(Application::shared().isRunningModal());
    EXPECT_TRUE(main->contentWindow()->isVisible());
    EXPECT_TRUE(other.isVisible());
    main->contentWindow()->close();
}

} // namespace
