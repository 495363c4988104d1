#pragma once
// The Extensions item outline: the shared detail outline over cells with an on/off switch in
// place of the check box. Each row's state is worked out from the folder that holds its item each
// time the row is built.

#include "app/View/DetailDD.hpp"

class ExtensionMoveController;

class ExtensionDetailDD : public DetailDD {
public:
    explicit ExtensionDetailDD(std::vector<std::shared_ptr<FolderInfo>> files);

    // The screen that moves the items; handed to every row.
    ExtensionMoveController* moveController = nullptr;

    TableCellView* outlineView(OutlineView& outlineView, TableColumn* viewFor,
                               const OutlineItem& item) override;
};
