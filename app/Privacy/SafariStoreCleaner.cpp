/*
 * Two routes of erasure meet here. eraseKind empties a kind in one go, while eraseRecord takes
 * single records and relies on openKind having run before it and closeKind after it. For cookies
 * those two calls frame a snapshot: openKind fills cookies_, pickCookie moves matches into
 * picked_, and only closeKind deletes them from the storage. Database work goes through the one
 * shared SQLiteUtil connection, and the download list is rewritten as a file. Throughout, a store
 * that is absent yields empty totals, while one that is there but cannot be handled yields a
 * failure.
 */
#include "app/Privacy/SafariStoreCleaner.hpp"

#include "app/Privacy/SQLiteUtil.hpp"
#include "app/Privacy/SafariStoreReader.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HTTPCookieStorage.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/NSProcessInfo.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace {

HTTPCookieStorage cookieStorage() {
    return HTTPCookieStorage::sharedCookieStorageForGroupContainerIdentifier(
        SafariStoreReader::cookieContainer);
}

// SafariStoreReader::read asks for the same system version, so where this is false the reader
// lists no cookies either.
bool cookiesAvailable() {
    return NSProcessInfo::isOperatingSystemAtLeast({10, 11, 0});
}

} // namespace

// Kinds that are not kept in a SQLite database give an empty string.
std::string SafariStoreCleaner::storeOf(Kind kind) const {
    switch (kind) {
    case Kind::Visit:
        return PrivacyService::safariHistoryPath();
    case Kind::LocalStore:
        return PrivacyService::safariLocalStorePath();
    default:
        return "";
    }
}

std::optional<std::int64_t>
SafariStoreCleaner::removeDownloads(const std::string& path, const std::optional<std::string>& identifier) {
    // Nothing is returned for a missing file as well as for an unreadable one, so callers check
    // present() afterwards to tell the two apart.
    if (path.empty() || !present(path)) return std::nullopt;
    std::optional<PropertyList> list = PropertyList::read(path);
    PropertyList::Dictionary* top = list ? list->dictionaryValue() : nullptr;
    if (!top) return std::nullopt;
    auto at = top->find("DownloadHistory");
    // A readable list without a "DownloadHistory" array has nothing to remove, which is zero and
    // not a failure.
    if (at == top->end() || !at->second.arrayValue()) return identifier ? std::optional<std::int64_t>(0) : 0;
    PropertyList::Array& entries = *at->second.arrayValue();
    const std::size_t before = entries.size();
    // With no identifier each entry goes; an empty identifier matches none, so a record without a
    // key cannot sweep away entries that lack one. Of five entries with two carrying the key,
    // three stay and removed becomes 2.
    std::erase_if(entries, [&](const PropertyList& entry) {
        if (!identifier) return true;
        const PropertyList* id = entry.get("DownloadEntryIdentifier");
        const std::optional<std::string> text = id ? id->stringValue() : std::nullopt;
        return !identifier->empty() && text && *text == *identifier;
    });
    const auto removed = static_cast<std::int64_t>(before - entries.size());
    // Returning here leaves the file untouched when no entry matched.
    if (removed == 0) return 0;
    const std::string bytes = list->serialize(PropertyList::Format::XML);
    // A true result from replaceContents means the write failed. Empty output is caught first, so
    // the list is never replaced by an empty file.
    if (bytes.empty() || FileManager::defaultManager().replaceContents(path, bytes)) return std::nullopt;
    return removed;
}

PrivacyCleaner::Totals SafariStoreCleaner::eraseKind(Kind kind, const FolderInfo::NodeList& records,
                                                     std::int64_t size) {
    const auto count = static_cast<std::int64_t>(records.size());
    switch (kind) {
    case Kind::Visit:
        return eraseTable(kind, "delete from history_visits;", records, size);
    case Kind::Download: {
        const std::string list = PrivacyService::safariDownloadPath();
        std::optional<std::int64_t> removed = removeDownloads(list, std::nullopt);
        // An absent list is no failure, since there was nothing to erase; one that is still there
        // counts all the given records as failed.
        if (!removed) return present(list) ? Totals::failure(count) : Totals{};
        if (*removed == 0) return {};
        return {size, count};
    }
    case Kind::DownloadFile:
        return eraseEach(kind, records);
    case Kind::Cookie: {
        if (!cookiesAvailable()) return {};
        const HTTPCookieStorage storage = cookieStorage();
        const std::vector<HTTPCookie> all = storage.cookies().value_or(std::vector<HTTPCookie>{});
        if (all.empty()) return {};
        std::size_t removed = 0;
        if (storage.deleteCookies(all, &removed))
            return Totals::failure(static_cast<std::int64_t>(all.size()));
        // The totals follow the number the storage says it deleted, not the number of records
        // passed in: 3 deleted gives three times singleSize and a count of 3.
        const auto gone = static_cast<std::int64_t>(removed);
        return {PrivacyService::singleSize * gone, gone};
    }
    case Kind::LocalStore: {
        // A tracker that is a symbolic link is refused before it is opened, so the delete cannot
        // run on a database elsewhere. The origin files are touched only once the tracker could be
        // opened, and the shared connection is closed again before they are removed.
        const std::string tracker = storeOf(kind);
        SQLiteUtil& sqlite = SQLiteUtil::shareInstance();
        // Without the tracker the origins it lists cannot be told apart from what Safari still uses.
        if (tracker.empty() || FileManager::defaultManager().isSymbolicLink(tracker) ||
            !sqlite.openDB(tracker))
            return present(tracker) ? Totals::failure(count) : Totals{};
        sqlite.execSQL("delete from origins;");
        sqlite.closeDB(tracker, false);
        return eraseEach(kind, records);
    }
    case Kind::KeyWord:
    case Kind::Login:
    case Kind::Auto:
        return {};
    }
    return {};
}

void SafariStoreCleaner::openKind(Kind kind) {
    if (kind == Kind::Cookie) {
        picked_.clear();
        // Below the required system version cookies_ stays empty, and pickCookie then matches
        // nothing.
        cookies_ = cookiesAvailable() ? cookieStorage().cookies() : std::nullopt;
        return;
    }
    PrivacyCleaner::openKind(kind);
}

bool SafariStoreCleaner::closeKind(Kind kind) {
    if (kind == Kind::Cookie) {
        // With nothing picked the storage is not called and the pass counts as successful.
        // Otherwise an error from deleteCookies turns the result false, although pickCookie has
        // already counted those cookies.
        const bool kept = picked_.empty() || !cookieStorage().deleteCookies(picked_);
        picked_.clear();
        cookies_.reset();
        return kept;
    }
    return PrivacyCleaner::closeKind(kind);
}

// No value means the keys are unknown, which differs from an empty set, meaning that no visit is
// left.
std::optional<std::set<std::string>> SafariStoreCleaner::keysInStore(Kind kind) {
    if (kind != Kind::Visit || !began()) return std::nullopt;
    const QueryResult rows = SQLiteUtil::shareInstance().queryDBData("select id from history_visits");
    // A failed query can still carry the rows read before the failure; a set built from them would
    // make the remaining visits look erased.
    if (rows.failed()) return std::nullopt;
    std::set<std::string> keys;
    for (std::size_t r = 0; r < rows.size(); ++r)
        keys.emplace(rows.text(r, 0));
    return keys;
}

PrivacyCleaner::Totals SafariStoreCleaner::eraseRecord(Kind kind, const FolderInfo& record,
                                                       bool& byStatement) {
    byStatement = false;
    switch (kind) {
    case Kind::Visit:
        byStatement = true;
        return began() ? deleteRecord("delete from history_visits where id = ?", {record.dbNumber})
                       : notBegun(kind);
    case Kind::Download:
        return removeDownloadEntry(record);
    case Kind::DownloadFile:
        return removeDownloadedFile(record);
    case Kind::Cookie:
        // The cookie is only picked at this point; its deletion waits for closeKind.
        byStatement = true;
        return pickCookie(record);
    case Kind::LocalStore:
        if (began()) {
            // The tracker may spell the path differently from the host, so the row is matched by
            // either the unresolved host path or the record's name. The totals come from
            // removeStorage alone.
            const std::string onHost = record.url.isFileURL() ? record.url.path() : std::string();
            if (!onHost.empty())
                deleteRecord("delete from origins where path = ? or path = ?",
                             {HostPaths::unresolve(onHost), record.name});
        }
        return removeStorage(record);
    case Kind::KeyWord:
    case Kind::Login:
    case Kind::Auto:
        return {};
    }
    return {};
}

PrivacyCleaner::Totals SafariStoreCleaner::removeDownloadEntry(const FolderInfo& record) const {
    if (record.dbNumber.empty()) return {};
    const std::string list = PrivacyService::safariDownloadPath();
    std::optional<std::int64_t> removed = removeDownloads(list, record.dbNumber);
    if (!removed) return present(list) ? Totals::failure() : Totals{};
    // Entries that share the identifier go together, so two of them give a count of 2 and twice
    // singleSize.
    return {PrivacyService::singleSize * *removed, *removed};
}

PrivacyCleaner::Totals SafariStoreCleaner::pickCookie(const FolderInfo& record) {
    if (!cookies_ || record.dbNumber.empty()) return {};
    // Domain and expiry text must both match the record, the text being made by the same
    // description() call the reader used for the key. A cookie without an expiry is passed over.
    for (auto it = cookies_->begin(); it != cookies_->end(); ++it) {
        if (!it->expiresDate || it->domain != record.name ||
            it->expiresDate->description() != record.dbNumber)
            continue;
        // The copy has to come before the erase, which destroys the element and invalidates the
        // iterator; the loop is therefore left at once.
        picked_.push_back(*it);
        // Two records of one domain and expiry are two cookies: each takes its own.
        cookies_->erase(it);
        return {PrivacyService::singleSize, 1};
    }
    return {};
}

PrivacyCleaner::Totals SafariStoreCleaner::removeStorage(const FolderInfo& record) const {
    const std::string path = record.url.isFileURL() ? record.url.path() : std::string();
    // A record without a file URL, or whose file is already gone, counts neither as erased nor as
    // failed.
    if (path.empty() || !present(path)) return {};
    // The store names the file; only one that really lies in Safari's folder is Safari's to lose.
    if (!SafariStoreReader::inLocalStorage(path)) return Totals::failure();
    return removeStoredItem(record, {"-shm", "-wal"}, false);
}
