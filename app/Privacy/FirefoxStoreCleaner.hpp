#pragma once
// Erases ticked Firefox records from the profile's stores: whole tables for fully ticked kinds,
// single rows by their ids for partly ticked ones, saved logins out of "logins.json" and its
// backup, and the downloaded files and storage entries themselves. A download is its annotations
// and its visits of the download type, which Firefox's download list is made from; the visit
// history leaves those visits alone. Without a profile nothing is touched.

#include "app/Privacy/PrivacyCleaner.hpp"
#include "app/Privacy/ProfileWay.hpp"

class FirefoxStoreCleaner : public PrivacyCleaner {
public:
    FirefoxStoreCleaner() : PrivacyCleaner("Firefox") {}

    // Rewrites "logins.json" without the logins the filter picks (all when it is empty), the file
    // replaced whole and keeping its mode; the number of logins taken out, nothing when the file
    // cannot be read as an object holding a "logins" array or cannot be written.
    static std::optional<std::int64_t> removeLogins(const std::string& path,
                                                    const std::optional<std::int64_t>& onlyId);

protected:
    bool readProfileStands() const override { return ProfileWay::holds("Firefox"); }
    Totals eraseKind(Kind kind, const FolderInfo::NodeList& records, std::int64_t size) override;
    std::string storeOf(Kind kind) const override;
    Totals eraseRecord(Kind kind, const FolderInfo& record, bool& byStatement) override;
    bool finishPass(Kind kind) override;

private:
    // One download by the key of its address annotation.
    static Totals eraseDownload(const std::string& key);
};
