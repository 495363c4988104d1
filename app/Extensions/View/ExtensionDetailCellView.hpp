#pragma once
// The cell of one Extensions item: the detail cell without its check box and with an on/off
// switch at the end of the row. The switch shows where the item lies now and asks the screen to
// move it; it changes nothing of itself, since the row is built again once the move has ended.

#include "app/View/DetailCellView.hpp"
#include "platform/foundation/URL.hpp"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ExtensionMoveController;

class ExtensionDetailCellView : public DetailCellView {
public:
    static inline const std::string cellViewName = "extensionDetailCell";

    explicit ExtensionDetailCellView(const Rect& frame = {});
    static std::unique_ptr<ExtensionDetailCellView> fromLayout();

    QPointer<Button> moveBtn;
    // The item's URL when the row was built.
    std::optional<URL> cellPath;
    // Who moves the item; none leaves the switch without effect.
    ExtensionMoveController* parentController = nullptr;
    // 1 the item is on (in its own folder), 0 it is off.
    std::int64_t isHiddenOrShow = 0;

    // The switch's look from isHiddenOrShow; disabled while the item's move runs.
    void showState(bool moving);
    // The switch's action.
    void moveFile();
};
