#include "platform/appkit/Box.hpp"

#include <gtest/gtest.h>

// A line is styled when its screen first appears, before the layout has given it its width; it
// must still span the width the layout gives it afterwards.
TEST(Box, SetBoundsFollowTheFrameAsItResizes) {
    Box line;
    line.resize(100, 1);
    EXPECT_EQ(line.boundsSize(), (Size{100, 1}));
    line.setBoundsSize(Size{100, 0.1});
    EXPECT_EQ(line.boundsSize(), (Size{100, 0.1}));
    line.resize(640, 1);
    EXPECT_EQ(line.boundsSize(), (Size{640, 0.1}));
    line.resize(320, 1);
    EXPECT_EQ(line.boundsSize(), (Size{320, 0.1}));
}
