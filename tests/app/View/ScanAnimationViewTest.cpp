// The scanning ring: its layer's geometry and colour, the two animations and their removal, and
// the conversion of a path element by element.
#include "app/View/ScanAnimationView.hpp"
#include "app/UIInfo.hpp"
#include "tests/app/View/ScreensSupport.hpp"

using ScanAnimationViewTest = screens::ScreenTest;

TEST_F(ScanAnimationViewTest, TheRingIsAClosedCircleInItsLayer) {
    ScanAnimationView view;
    view.setWantsLayer(true);
    view.resize(146, 146);
    view.loading();
    ASSERT_TRUE(view.asmLayer);
    EXPECT_EQ(view.asmLayer->frame, (Rect{0, 0, 146, 146}));
    EXPECT_EQ(view.asmLayer->lineWidth, 10);
    EXPECT_EQ(view.asmLayer->fillColor, Color::clear());
    // The edition here is Tidvel: the stroke takes the theme's colour.
    EXPECT_EQ(view.asmLayer->strokeColor, UIInfo::nsColor("module_header_font"));
    const QPainterPath& path = view.asmLayer->path;
    const QPointF start = path.pointAtPercent(0), end = path.pointAtPercent(1);
    EXPECT_NEAR(start.x(), 73 + 68, 1e-6);
    EXPECT_NEAR(start.y(), 73, 1e-6);
    EXPECT_NEAR(end.x(), start.x(), 1e-6);
    EXPECT_NEAR(end.y(), start.y(), 1e-6);
    EXPECT_NEAR(QLineF(QPointF(73, 73), path.pointAtPercent(0.5)).length(), 68, 0.05);
    EXPECT_EQ(view.animationKeys(), std::vector<std::string>{"rotaionAniamtion"});
    EXPECT_EQ(view.ringAnimationKeys(), std::vector<std::string>{"strokeEndAniamtion"});
}

TEST_F(ScanAnimationViewTest, ResetTakesEveryRingAndAnimationAway) {
    ScanAnimationView view;
    view.setWantsLayer(true);
    view.reset();
    EXPECT_FALSE(view.asmLayer);
    view.loading();
    view.loading();
    EXPECT_EQ(view.sublayers().size(), 2u);
    EXPECT_EQ(view.animationKeys().size(), 1u);
    view.reset();
    EXPECT_TRUE(view.sublayers().empty());
    EXPECT_TRUE(view.animationKeys().empty());
    EXPECT_TRUE(view.ringAnimationKeys().empty());
    EXPECT_FALSE(view.asmLayer);

    // Without a backing layer nothing is drawn and nothing turns.
    ScanAnimationView bare;
    bare.loading();
    EXPECT_TRUE(bare.sublayers().empty());
    EXPECT_TRUE(bare.animationKeys().empty());
}

TEST_F(ScanAnimationViewTest, APathConvertsElementByElement) {
    BezierPath path;
    path.move({1, 2});
    path.line({3, 4});
    path.curve({9, 10}, {5, 6}, {7, 8});
    path.close();
    const QPainterPath out = CGPath(path);
    ASSERT_EQ(out.elementCount(), 6); // move, line, curve (three points), and the close's line back
    EXPECT_EQ(out.elementAt(0).type, QPainterPath::MoveToElement);
    EXPECT_EQ(QPointF(out.elementAt(0)), QPointF(1, 2));
    EXPECT_EQ(out.elementAt(1).type, QPainterPath::LineToElement);
    EXPECT_EQ(QPointF(out.elementAt(1)), QPointF(3, 4));
    EXPECT_EQ(out.elementAt(2).type, QPainterPath::CurveToElement);
    EXPECT_EQ(QPointF(out.elementAt(2)), QPointF(5, 6));
    EXPECT_EQ(QPointF(out.elementAt(3)), QPointF(7, 8));
    EXPECT_EQ(QPointF(out.elementAt(4)), QPointF(9, 10));
    EXPECT_EQ(QPointF(out.elementAt(5)), QPointF(1, 2));
}
