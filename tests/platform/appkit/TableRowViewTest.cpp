/*
 * Renders row views into images and reads a single pixel to check what the row itself paints. The
 * subclass lets the base draw and then fills over it with a copied colour, which must replace the
 * pixels below it, alpha included, instead of blending with them.
 */
#include "platform/appkit/TableRowView.hpp"
#include "platform/appkit/Drawing.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace {
// Replaces what the base drew with a copied fill, as the lists' row views do.
class CopyFillRow : public TableRowView {
public:
    Color selectColor = Color::white();

protected:
    void draw(const Rect& dirtyRect) override {
        TableRowView::draw(dirtyRect);
        Drawing::setFill(isSelected() ? selectColor : Color::clear());
        Drawing::rectFill(dirtyRect);
    }
};

QImage renderOver(QWidget& row, QColor below) {
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(below);
    // DrawChildren alone leaves out the widget's window background, so the colour filled in before
    // shows wherever the row paints nothing.
    row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
} // namespace

TEST(TableRowView, CopiedFillReplacesTheBaseDrawingInTheRowsOwnLayer) {
    CopyFillRow row;
    row.resize(50, 10);
    row.setBackgroundColor(Color{1, 0, 0, 1});

    // Unselected: the row is clear, so what lies below shows, not the base's red.
    EXPECT_EQ(renderOver(row, Qt::blue).pixelColor(5, 5), QColor(Qt::blue));

    row.setSelected(true);
    // Half alpha comes to about 128 of 255. Blended over the opaque red it would have stayed at
    // 255.
    row.selectColor = Color{0, 1, 0, 0.5};
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor c = image.pixelColor(5, 5);
    EXPECT_EQ(c.red(), 0) << "not blended with the base's red";
    EXPECT_NEAR(c.alpha(), 128, 2);
}

TEST(TableRowView, BaseDrawsTheSelectionHighlight) {
    TableRowView row;
    row.resize(20, 10);
    EXPECT_EQ(renderOver(row, Qt::white).pixelColor(5, 5), QColor(Qt::white));
    row.setSelected(true);
    EXPECT_NE(renderOver(row, Qt::white).pixelColor(5, 5), QColor(Qt::white));
    row.setSelectionHighlightStyle(TableRowView::SelectionHighlightStyle::none);
    EXPECT_EQ(renderOver(row, Qt::white).pixelColor(5, 5), QColor(Qt::white));
}
