/*
 * Checks when a view reports the pointer entering and leaving, and that a view has a layer only
 * once it is asked for, which is then painted. The tracking test sends events to a view that
 * records its callbacks in order.
 */
#include "platform/appkit/View.hpp"

#include "tests/platform/appkit/PointerEvents.hpp"

#include <gtest/gtest.h>

namespace {
using pointer::enter;
using pointer::leave;

struct Tracked : View {
    std::vector<std::string> events;
    void mouseEntered(const Event&) override { events.push_back("enter"); }
    void mouseExited(const Event&) override { events.push_back("exit"); }
};

} // namespace

TEST(View, TrackingAssumedInsideReportsAnExitFirst) {
    Tracked v;
    enter(&v);
    EXPECT_TRUE(v.events.empty()) << "no tracking registered yet";

    v.addTrackingRect(v.bounds(), true);
    enter(&v);
    EXPECT_TRUE(v.events.empty()) << "assumed inside: an entry is not news";
    leave(&v);
    enter(&v);
    EXPECT_EQ(v.events, (std::vector<std::string>{"exit", "enter"}));

    v.events.clear();
    // Registered again on the same view, now assumed outside: the first entry counts, and each
    // crossing is still reported once.
    v.addTrackingRect(v.bounds(), false);
    enter(&v);
    leave(&v);
    EXPECT_EQ(v.events, (std::vector<std::string>{"enter", "exit"}));
}

TEST(View, LayerIsMadeWhenAskedFor) {
    View v;
    EXPECT_FALSE(v.wantsLayer());
    v.layer().backgroundColor = Color{0, 0, 1, 1};
    EXPECT_TRUE(v.wantsLayer());
    v.resize(10, 10);
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    v.render(&image);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
}
