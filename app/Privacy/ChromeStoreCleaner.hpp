#pragma once
// Erases ticked Chrome records from Chrome's own stores: whole tables for fully ticked kinds, single
// rows by their keys for partly ticked ones, and the downloaded files and local-storage items
// themselves. Chrome writes back into History the downloads it still finds in its shared proto
// database, so an erased download's entries there go too before History gives it up; while they
// cannot, the download stays in History.

#include "app/Privacy/PrivacyCleaner.hpp"
#include "app/Privacy/ProfileWay.hpp"

#include <set>
#include <string>

class ChromeStoreCleaner : public PrivacyCleaner {
public:
    ChromeStoreCleaner() : PrivacyCleaner("Chrome") {}

protected:
    bool readProfileStands() const override { return ProfileWay::holds("Chrome"); }
    Totals eraseKind(Kind kind, const FolderInfo::NodeList& records, std::int64_t size) override;
    std::string storeOf(Kind kind) const override;
    Totals eraseRecord(Kind kind, const FolderInfo& record, bool& byStatement) override;
    bool finishPass(Kind kind) override;
    void openKind(Kind kind) override;

private:
    // The downloads in History as a pass on them began, and those the pass took away.
    std::set<std::string> downloadsBefore_;
    std::set<std::string> downloadsErased_;
};
