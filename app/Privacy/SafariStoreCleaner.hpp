#pragma once
// Erases ticked Safari records from Safari's own stores: visits from "History.db", entries of the
// download list in "Downloads.plist", the downloaded files, cookies from the shared cookie storage
// and the local-storage origins with their files. Safari keeps no search terms, logins or form
// entries there, so those kinds erase nothing.
//
// A cookie record stands for the cookie of its domain that expires at the moment its key names;
// a download entry is the one whose identifier is the record's key; a local-storage file is
// removed only when it is a regular file inside Safari's local-storage folder.

#include "app/Privacy/PrivacyCleaner.hpp"
#include "platform/foundation/HTTPCookie.hpp"

#include <optional>
#include <set>
#include <vector>

class SafariStoreCleaner : public PrivacyCleaner {
public:
    SafariStoreCleaner() : PrivacyCleaner("Safari") {}

    // Rewrites "Downloads.plist" without the entries whose identifier is the key (every entry when
    // there is none), the file replaced whole; how many went, nothing when the file cannot be read
    // as a download list or cannot be written.
    static std::optional<std::int64_t> removeDownloads(const std::string& path,
                                                       const std::optional<std::string>& identifier);

protected:
    std::string storeOf(Kind kind) const override;
    Totals eraseKind(Kind kind, const FolderInfo::NodeList& records, std::int64_t size) override;
    void openKind(Kind kind) override;
    Totals eraseRecord(Kind kind, const FolderInfo& record, bool& byStatement) override;
    bool closeKind(Kind kind) override;
    // The visits: a visit erased takes the visits it redirected to or from with it.
    std::optional<std::set<std::string>> keysInStore(Kind kind) override;

private:
    Totals removeStorage(const FolderInfo& record) const;
    Totals removeDownloadEntry(const FolderInfo& record) const;
    Totals pickCookie(const FolderInfo& record);

    // The cookie pass of a partly ticked "Cookies" row: the cookies as the pass began, those its
    // records picked, deleted together when it closes.
    std::optional<std::vector<HTTPCookie>> cookies_;
    std::vector<HTTPCookie> picked_;
};
