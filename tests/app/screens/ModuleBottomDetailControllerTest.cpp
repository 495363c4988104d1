// The module bar while a clean runs: the share done and the number of items removed, from the
// engine's reports, until the clean ends.
#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/screens/ScreensSupport.hpp"

#include <memory>

namespace {

class ModuleBottomDetailControllerTest : public screens::ScreenTest {
protected:
    void TearDown() override {
        MainQueue::drain();
        ScreenTest::TearDown();
    }
};

} // namespace

TEST_F(ModuleBottomDetailControllerTest, WhileACleanRunsTheBarShowsTheShareAndTheItemsRemoved) {
    std::shared_ptr<CleanProtocol> engineSide;
    ModuleBottomDetailController bar("Clutter", [&](std::shared_ptr<CleanProtocol> receiver) {
        engineSide = std::move(receiver);
        return true;
    });
    LeftTableViewController::languageBundle = screens::languageFolder("en");
    bar.view();
    bar.viewWillAppear();
    answer = alertFirstButtonReturn;
    bar.cleanBtn->performClick();
    ASSERT_TRUE(engineSide);
    EXPECT_EQ(bar.totalSize->stringValue(), "Cleaning… 0% · Items removed: 0");
    EXPECT_FALSE(bar.cleanBtn->isEnabled());
    // The button keeps the theme's style for its new title.
    ASSERT_TRUE(bar.cleanBtn->attributedTitle());
    EXPECT_EQ(bar.cleanBtn->attributedTitle()->string, "Cleaning…");

    struct Step {
        int removed;
        float share;
        const char* shown;
    };
    const Step steps[] = {{3, 0.42f, "Cleaning… 42% · Items removed: 3"},
                          {1000, 0.999f, "Cleaning… 99% · Items removed: 1003"},
                          {0, 1.0f, "Cleaning… 100% · Items removed: 1003"}};
    for (const auto& s : steps) {
        for (int i = 0; i < s.removed; ++i)
            engineSide->progress("file:///Users/a/Library/Caches/item" + std::to_string(i), 10);
        engineSide->showPercent(s.share);
        MainQueue::drain();
        EXPECT_EQ(bar.totalSize->stringValue(), s.shown);
    }

    // The end replaces the figures, and a late report does not bring them back.
    alerts.clear();
    engineSide->done(true, {}, 1003, 10030);
    engineSide->progress("file:///late", 1);
    MainQueue::drain();
    EXPECT_EQ(bar.totalSize->stringValue().find("Cleaning"), std::string::npos)
        << bar.totalSize->stringValue();
    EXPECT_TRUE(bar.cleanBtn->isEnabled());
}
