#pragma once
// The cell of one item in a detail outline: icon, name, size, date, path and tri-state check box,
// with a small reveal button that shows while the pointer is over the row and shows the item in
// the file viewer. The outline's data source fills it; the cell itself only runs the reveal
// button.

#include "platform/appkit/Button.hpp"
#include "platform/appkit/ImageView.hpp"
#include "platform/appkit/TableCellView.hpp"
#include "platform/appkit/TextField.hpp"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class DetailCellView : public TableCellView {
public:
    enum class Kind { openSerive, closeSerive };
    static std::optional<Kind> kind(const std::string& rawValue);
    static std::string rawValue(Kind kind);

    // A cell with no subviews: every outlet empty.
    explicit DetailCellView(const Rect& frame = {});
    // The cell as the outlines' layout makes it, subviews built and outlets connected; the reveal
    // button starts hidden and sends showFolder(_:).
    static std::unique_ptr<DetailCellView> fromLayout();

    // Outlets: views owned by the cell's hierarchy, empty when not connected or gone.
    QPointer<TextField> detailTitle;
    QPointer<TextField> detailSize;
    QPointer<ImageView> detailImage;
    QPointer<Button> detailCheck;
    QPointer<TextField> detailDate;
    QPointer<TextField> detailPath;
    QPointer<Button> showFileBTN;

    // How a specialised cell's reveal opens its item; the base cell never reads it.
    std::int64_t selectOpenFileKind = 0;
    // The whole path the reveal shows.
    std::string path;

    // Shows the item selected in the file viewer, or the list rows' alert when it cannot be shown.
    static void revealInFileViewer(const std::string& path);

    // The reveal button's action.
    void showFolder(QObject* sender);
    virtual void showFolder();

    void mouseEntered(const Event& event) override;
    void mouseExited(const Event& event) override;
    void viewDidMoveToWindow() override;

    // Below this width the date gives its room to the name and the path and shows as the size's
    // tool tip.
    static constexpr int narrowWidth = 460;

protected:
    // Builds the layout's subviews into a cell of any kind (specialisations use it too).
    static void buildLayout(DetailCellView& cell);
    void resizeEvent(QResizeEvent* event) override;
};
