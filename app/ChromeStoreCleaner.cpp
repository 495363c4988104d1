/*
 * Ties each kind of Chrome record to its database file and to the SQL that deletes it. eraseKind()
 * empties a kind's table with one statement, while eraseRecord() deletes by the key in the
 * record's dbNumber and needs the store begun first. Downloaded files and local-storage items have
 * no table here, so neither path runs a statement of its own for them.
 */
#include "app/ChromeStoreCleaner.hpp"

std::string ChromeStoreCleaner::storeOf(Kind kind) const {
    switch (kind) {
    // These three kinds are tables of one history file, so they share its path.
    case Kind::Visit:
    case Kind::Download:
    case Kind::KeyWord:
        return PrivacyService::chromeHistoryPath();
    case Kind::Cookie:
        return PrivacyService::chromeCookiePath();
    case Kind::Login:
        return PrivacyService::chromeLoginPath();
    case Kind::Auto:
        return PrivacyService::chromeAutoPath();
    default:
        return "";
    }
}

PrivacyCleaner::Totals ChromeStoreCleaner::eraseKind(Kind kind, const FolderInfo::NodeList& records,
                                                     std::int64_t size) {
    switch (kind) {
    case Kind::Visit:
        return eraseTable(storeOf(kind), "delete from visits;", records, size);
    case Kind::Download:
        return eraseTable(storeOf(kind), "delete from downloads;", records, size);
    case Kind::KeyWord:
        return eraseTable(storeOf(kind), "delete from keyword_search_terms;", records, size);
    case Kind::Cookie:
        return eraseTable(storeOf(kind), "delete from cookies;", records, size);
    case Kind::Login:
        return eraseTable(storeOf(kind), "delete from logins;", records, size);
    case Kind::Auto:
        return eraseTable(storeOf(kind), "delete from autofill;", records, size);
    case Kind::DownloadFile:
    case Kind::LocalStore:
        return eraseEach(kind, records);
    }
    return {};
}

PrivacyCleaner::Totals ChromeStoreCleaner::eraseRecord(Kind kind, const FolderInfo& record,
                                                       bool& byStatement) {
    // Set before the early return below, so a store that has not begun still reports true; only
    // the two file kinds turn it false.
    byStatement = true;
    const std::string& key = record.dbNumber;
    // The file kinds pass without a begun store, since they delete no row.
    if (!began() && kind != Kind::DownloadFile && kind != Kind::LocalStore) return notBegun(kind);
    switch (kind) {
    case Kind::Visit:
        return deleteRecord("delete from visits where id = ?", {key});
    case Kind::Download:
        return deleteRecord("delete from downloads where id = ?", {key});
    case Kind::KeyWord:
        // Search terms have no id of their own; the rows carry their page's, which the terms hold.
        return deleteRecord("delete from keyword_search_terms where url_id = ?", {key});
    case Kind::Cookie:
        // Matches by creation time, so cookies that share one go together.
        return deleteRecord("delete from cookies where creation_utc = ?", {key});
    case Kind::Login:
        // No single column is the key here: the record's key stands for these three columns
        // together.
        return deleteByJoinedKey("logins", {"origin_url", "signon_realm", "username_value"}, key);
    case Kind::Auto:
        return deleteByJoinedKey("autofill", {"name", "value"}, key);
    case Kind::DownloadFile:
        byStatement = false;
        return removeDownloadedFile(record);
    case Kind::LocalStore:
        byStatement = false;
        return removeStorageItem(record, PrivacyService::chromeLocalStorePath(), "-journal");
    }
    return {};
}
