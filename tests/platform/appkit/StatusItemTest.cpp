/*
 * Checks that without a system tray a status item keeps its length and image name, reports itself
 * not visible and without a button frame, and still runs its action within performClick().
 */
#include "platform/appkit/StatusItem.hpp"

#include <gtest/gtest.h>

TEST(StatusItemTest, WithoutATrayTheItemKeepsItsSettingsAndShowsNothing) {
    // The offscreen platform has no system tray.
    ASSERT_FALSE(StatusItem::isTrayAvailable());
    StatusItem item(30);
    int clicks = 0;
    item.setAction([&](StatusItem& sender) {
        EXPECT_EQ(&sender, &item);
        ++clicks;
    });
    item.setImage("Status");
    EXPECT_EQ(item.length(), 30);
    EXPECT_EQ(item.imageName(), "Status");
    EXPECT_FALSE(item.isVisible());
    EXPECT_FALSE(item.buttonFrame());
    item.performClick();
    EXPECT_EQ(clicks, 1);
}
