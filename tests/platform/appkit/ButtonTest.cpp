/*
 * Sends mouse events straight to buttons and checks the state, the action and the title that
 * result, then renders a disabled button to an image to check its colour. Events are delivered
 * synchronously, so each result can be read right after the click without running an event loop.
 */
#include "platform/appkit/Button.hpp"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {
void clickAt(QWidget* w, QPointF at) {
    // The press reports the left button as held, the release reports none held, as Qt does for a
    // real click.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}
} // namespace

TEST(Button, UserClickStepsTheTriStateBoxThenSendsTheAction) {
    struct Case {
        std::int64_t before;
        std::int64_t after;
    };
    // A click never leads to the mixed state, even on a box that allows it: mixed goes to on, and
    // from there the box alternates between off and on.
    const Case cases[] = {{StateMixed, StateOn}, {StateOn, StateOff}, {StateOff, StateOn}};
    for (const auto& c : cases) {
        Button box;
        box.setButtonType(ButtonType::switchButton);
        box.setAllowsMixedState(true);
        box.resize(20, 20);
        box.setState(c.before);
        // 99 is none of the expected states, so an action that never ran fails the check below.
        std::int64_t seen = 99;
        box.setAction([&](Button& sender) { seen = sender.state(); });
        clickAt(&box, QPointF(10, 10));
        EXPECT_EQ(box.state(), c.after) << c.before;
        EXPECT_EQ(seen, c.after) << "the action sees the new state";
    }
}

TEST(Button, ReleaseOutsideOrDisabledDoesNothing) {
    Button box;
    box.setButtonType(ButtonType::switchButton);
    box.resize(20, 20);
    int actions = 0;
    box.setAction([&](Button&) { ++actions; });
    // Built by hand because clickAt presses and releases at one point. Here the press at (10, 10)
    // is inside the 20 by 20 box and the release at (50, 50) is outside it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &press);
    QApplication::sendEvent(&box, &release);
    EXPECT_EQ(actions, 0);
    box.setEnabled(false);
    box.performClick();
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(box.state(), StateOff);
}

TEST(Button, MixedNeedsABoxThatMayShowIt) {
    Button box;
    box.setButtonType(ButtonType::switchButton);
    // Without leave to show the mixed state, -1 is stored as on. The state has to be set again
    // after mixed is allowed, since the stored value is then already on.
    box.setState(-1);
    EXPECT_EQ(box.state(), StateOn);
    box.setAllowsMixedState(true);
    box.setState(-1);
    EXPECT_EQ(box.state(), StateMixed);
    // A value that is no known state, such as 7, also becomes on, even when mixed is allowed.
    box.setState(7);
    EXPECT_EQ(box.state(), StateOn);
}

TEST(Button, PushButtonClickKeepsItsStateAndPlainTitleDropsAttributes) {
    Button button;
    button.resize(80, 24);
    button.setAttributedTitle(
        AttributedString{"Scan", Color::white(), Font::fontWithName("DejaVu Sans", 14), {}});
    ASSERT_TRUE(button.attributedTitle());
    int actions = 0;
    button.setAction([&](Button&) { ++actions; });
    clickAt(&button, QPointF(5, 5));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(button.state(), StateOff);
    button.setTitle("Clean");
    EXPECT_FALSE(button.attributedTitle());
    EXPECT_EQ(button.title(), "Clean");
}

// A disabled button keeps its title's colour on its own background ("Scanning" in white on blue).
TEST(Button, ADisabledAttributedTitleKeepsItsColour) {
    Button button;
    button.resize(160, 40);
    button.setBordered(false);
    button.setWantsLayer(true);
    button.layer().backgroundColor = Color::colorWithRed(58 / 255.0, 128 / 255.0, 198 / 255.0, 1);
    button.setAttributedTitle(
        AttributedString{"Scanning", Color::white(), Font::fontWithName("DejaVu Sans", 18), {}});
    button.setEnabled(false);
    QImage image(button.size(), QImage::Format_ARGB32);
    // Black adds no red, so pixels the button leaves unpainted cannot raise the maximum found
    // below.
    image.fill(Qt::black);
    button.render(&image);
    // Red tells the title from its background: the blue has a red of 58 and white has 255, so a
    // maximum of 250 or more can only come from the title, and a dimmed title would fall short.
    int lightest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lightest = std::max(lightest, qRed(image.pixel(x, y)));
    EXPECT_GE(lightest, 250) << "the title shows in white";
}
