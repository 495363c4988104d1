/*
 * Paints the row view into an image and reads single pixels back to check its selection fill. A
 * selected row replaces its base colour with the select colour, while an unselected one lets the
 * backdrop through. Child widgets are drawn over the fill, so cell content stays readable.
 */
#include "app/View/CustomHighlineRowView.hpp"
#include "tests/app/View/ScreensSupport.hpp"

using screens::render;

TEST(CustomHighlineRowView, SelectedRowsTakeTheColourUnselectedRowsStayClear) {
    struct Case {
        const char* what;
        bool selected;
        std::optional<Color> color;
        QColor expected; // over a blue background
    };
    const Case cases[] = {
        {"never set: opaque white", true, std::nullopt, QColor(255, 255, 255)},
        {"unselected: clear over the base's red", false, Color{0, 1, 0, 1}, QColor(0, 0, 255)},
        {"opaque green", true, Color{0, 1, 0, 1}, QColor(0, 255, 0)},
        // Half-transparent green copied into the row, not blended with the base's red, then laid
        // over the blue below.
        {"half green", true, Color{0, 1, 0, 0.5}, QColor(0, 128, 127)},
    };
    for (const auto& c : cases) {
        CustomHighlineRowView row;
        row.resize(40, 12);
        // With a red base, a fill blended rather than copied would leave red in the half green
        // case, which expects none.
        row.setBackgroundColor(Color{1, 0, 0, 1});
        if (c.color) row.setTableSelectColor(*c.color);
        row.setSelected(c.selected);
        const QColor got = render(row, Qt::blue).pixelColor(10, 6);
        // Half of 255 is 127.5, so the two mixed channels can round either way; two levels of
        // slack cover that.
        EXPECT_NEAR(got.red(), c.expected.red(), 2) << c.what;
        EXPECT_NEAR(got.green(), c.expected.green(), 2) << c.what;
        EXPECT_NEAR(got.blue(), c.expected.blue(), 2) << c.what;
    }
}

TEST(CustomHighlineRowView, TheFillLiesUnderTheRowsCells) {
    CustomHighlineRowView row;
    row.resize(40, 12);
    row.setTableSelectColor(Color{0, 1, 0, 1});
    row.setSelected(true);
    QWidget cell(&row);
    cell.setGeometry(0, 0, 10, 12);
    cell.setAutoFillBackground(true);
    QPalette p = cell.palette();
    p.setColor(QPalette::Window, Qt::black);
    cell.setPalette(p);
    const QImage image = render(row);
    // x = 5 falls inside the 10-wide cell, x = 20 on the bare row beside it.
    EXPECT_EQ(image.pixelColor(5, 6), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(20, 6), QColor(Qt::green));
}
