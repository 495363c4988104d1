#pragma once
// The Privacy outline's data source: the detail outline over one browser's kind rows and their
// records, each row in a PrivacyCellView whose reveal button is given the row's file, when one is
// on disk, or else its web address. Main thread only.

#include "app/View/DetailDD.hpp"

class PrivacyDetailDD : public DetailDD {
public:
    explicit PrivacyDetailDD(std::vector<std::shared_ptr<FolderInfo>> files);

    TableCellView* outlineView(OutlineView& outlineView, TableColumn* viewFor,
                               const OutlineItem& item) override;

    // Whether a text is a web address: its scheme, up to the first ":", is "http" or "https".
    static bool isWebAddress(const std::string& text);
};
