#pragma once
// The cell of one category row: icon, title, description, size badge and tri-state check box.
// The title takes up to three lines and the description as many as it needs under it, neither cut;
// the category table makes the row as high as its texts need. It styles nothing itself; the
// category table's data source fills and styles it, and the check box's action belongs to the
// screen that owns the table.

#include "platform/appkit/Button.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/TableCellView.hpp"
#include "platform/appkit/TextField.hpp"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class FolderInfo;

class CategoryCellView : public TableCellView {
public:
    // A cell with no subviews: every outlet empty.
    explicit CategoryCellView(const Rect& frame = {});
    // The cell as the category tables' layout makes it, with its five outlets connected and a
    // check box that can show mixed.
    static std::unique_ptr<CategoryCellView> fromLayout();

    // Outlets: views owned by the cell's hierarchy, empty when not connected or gone.
    QPointer<ImageView> categoryImage;
    QPointer<TextField> categoryTitle;
    QPointer<TextField> categoryDescription;
    QPointer<TextField> categorySize;
    QPointer<Button> categoryCheck;
    std::vector<std::shared_ptr<FolderInfo>> files;

    // Gives the title and the description the heights their lines take; the data source calls it
    // once the texts are in, and every new width calls it again.
    void fitTexts();

    // The height of a row of this layout, `cellWidth` wide, showing the texts in the fonts: the
    // standard height unless its texts need more.
    static double rowHeight(const std::string& title, const Font& titleFont, const std::string& description,
                            const Font& descriptionFont, double cellWidth);
    static constexpr double standardHeight = 69;

protected:
    static void buildLayout(CategoryCellView& cell);
    void resizeEvent(QResizeEvent* event) override;
};
