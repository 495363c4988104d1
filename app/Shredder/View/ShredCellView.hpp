#pragma once
// The cell of one row of the Shredder's list: the item's icon, its name and its whole path, and a
// reveal button that shows while the pointer is over the row. The list's delegate fills it.

#include "platform/appkit/Button.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/TableCellView.hpp"
#include "platform/appkit/TextField.hpp"

#include <QPointer>

#include <memory>
#include <string>

class ShredCellView : public TableCellView {
public:
    explicit ShredCellView(const Rect& frame = {});
    // The cell with its subviews built and its outlets connected; the reveal button starts hidden.
    static std::unique_ptr<ShredCellView> fromLayout();

    QPointer<ImageView> categoryImage;
    QPointer<TextField> categoryTitle;
    QPointer<TextField> categoryDescription;
    QPointer<Button> showFolderImg;
    // The path the reveal button shows, as it is on disk.
    std::string path;

    void showFolder(QObject* sender);
    virtual void showFolder();

    void mouseEntered(const Event& event) override;
    void mouseExited(const Event& event) override;
    void viewDidMoveToWindow() override;
};
