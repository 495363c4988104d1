#pragma once
// The cell of one browser record (or one kind of them) in the Privacy outline: the detail cell,
// whose reveal button opens the record's web address in the default browser or shows its file in
// the file viewer, and stays hidden for a record that has neither.

#include "app/View/DetailCellView.hpp"

#include <memory>

class PrivacyCellView : public DetailCellView {
public:
    explicit PrivacyCellView(const Rect& frame = {});
    static std::unique_ptr<PrivacyCellView> fromLayout();

    // Whether the row has a web address or a file for the reveal button.
    bool show = true;

    void showFolder() override;
    void mouseEntered(const Event& event) override;
};
