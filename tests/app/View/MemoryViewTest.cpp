/*
 * Checks the memory bar graph against figures set through the fixture: the order, texts, widths
 * and colours of the page classes, and how sizes are written. The figures must be set before the
 * view is constructed, because it takes the installed memory then and keeps it for the caption.
 */
#include "app/View/MemoryView.hpp"

#include "tests/app/View/RecordingGraphContext.hpp"
#include "tests/app/View/ScreensFixture.hpp"

#include <gtest/gtest.h>

TEST(MemoryViewTest, PageClassesInTheirOrderWithSizeTexts) {
    ScreensFixture fixture;
    fixture.host.cpus(4, 1);
    // 16 GiB: wired 2, active 4, inactive 2, compressed 0.5, free 4.
    fixture.memory(16, 2, 4, 2, 0.5, 4);
    MemoryView view;
    view.resize(460, 100); // a bar of 320 points
    RecordingGraphContext context;
    view.drawMemoryBarGraphInContext(&context);
    EXPECT_EQ(context.strings(),
              (std::vector<std::string>{"16.0GB", "Wired", "2.00GB", "Active", "4.00GB", "Inactive", "2.00GB",
                                        "Compressed", "500MB", "Free", "4.00GB"}));
    std::vector<double> widths;
    for (const auto& s : context.segments())
        widths.push_back(s.clip->width);
    // Widths are shares of the installed 16: wired is 2 / 16 * 320 = 40 and compressed 0.5 / 16 *
    // 320 = 10. The five sum to 250 of 320 points.
    EXPECT_EQ(widths, (std::vector<double>{40, 80, 40, 10, 80}));
    // What the five leave at the right end shows the background in the free colours.
    EXPECT_EQ(context.shapes[0].fill, UIInfo::nsColor("memory_free_fill_color"));
    EXPECT_EQ(context.icons[0].name, "Memory");
    const char* keys[] = {"wired", "active", "inactive", "compressed", "free"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(context.segments()[i].fill,
                  UIInfo::nsColor(std::string("memory_") + keys[i] + "_fill_color"));
    // A name outside the five falls back to the free colours.
    EXPECT_EQ(view.colorsForMemory("Swap").fillColor, UIInfo::nsColor("memory_free_fill_color"));
}

TEST(MemoryViewTest, SizeTexts) {
    struct Case {
        double gigabytes;
        const char* text;
    };
    // Below 1 the value is multiplied by 1000, not 1024, and cut, not rounded: 0.9999 becomes 999.
    const Case cases[] = {{1.0, "1.00GB"},   {2.5, "2.50GB"}, {0.5, "500MB"},
                          {0.9999, "999MB"}, {0.0004, "0MB"}, {0, "0MB"}};
    for (const auto& c : cases)
        EXPECT_EQ(MemoryView::memoryUnit(c.gigabytes), c.text) << c.gigabytes;
}

TEST(MemoryViewTest, InstalledMemoryIsTakenOnceAndWrittenWithAPoint) {
    ScreensFixture fixture;
    fixture.host.cpus(4, 1);
    fixture.memory(8, 1, 1, 1, 0, 1);
    MemoryView view;
    EXPECT_EQ(view.physicalMemory, 8.0);
    fixture.memory(16, 1, 1, 1, 0, 1);
    view.resize(460, 100);
    RecordingGraphContext context;
    view.drawMemoryBarGraphInContext(&context);
    EXPECT_EQ(context.strings()[0], "8.0GB");
}
