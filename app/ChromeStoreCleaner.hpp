#pragma once
// Erases ticked Chrome records from Chrome's own stores: whole tables for fully ticked kinds, single
// rows by their keys for partly ticked ones, and the downloaded files and local-storage items
// themselves.

#include "app/PrivacyCleaner.hpp"

class ChromeStoreCleaner : public PrivacyCleaner {
protected:
    Totals eraseKind(Kind kind, const FolderInfo::NodeList& records, std::int64_t size) override;
    std::string storeOf(Kind kind) const override;
    Totals eraseRecord(Kind kind, const FolderInfo& record, bool& byStatement) override;
};
