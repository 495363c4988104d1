#include "app/Privacy/ChromeStoreCleaner.hpp"

#include "app/Privacy/SQLiteUtil.hpp"
#include "platform/foundation/FileManager.hpp"

#include <leveldb/db.h>
#include <leveldb/write_batch.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

// The addresses of the bookmarks in Chrome's "Bookmarks" file, which keep their pages.
void bookmarked(const nlohmann::json& node, std::vector<std::string>& out) {
    if (node.is_object()) {
        if (node.contains("url") && node["url"].is_string()) out.push_back(node["url"].get<std::string>());
        for (const auto& [key, value] : node.items())
            bookmarked(value, out);
    } else if (node.is_array()) {
        for (const auto& value : node)
            bookmarked(value, out);
    }
}

bool run(const std::string& statement) {
    return SQLiteUtil::shareInstance().execSQL(statement).ok;
}

// After visits or search terms went: the pages no visit, no search term and no bookmark holds any
// more go (a searched page's address holds what was searched), with
// their segments and visited links, and the counts and last times of the pages that stay are
// those of the visits they still have, so the address bar offers no erased address. A search term
// keeps its page: it goes only with the search history.
bool pruneAddresses() {
    SQLiteUtil& sqlite = SQLiteUtil::shareInstance();
    std::vector<std::string> kept;
    const std::string file = PrivacyService::chromeBookmarksPath();
    // Bookmarks behind a link are not read, and bookmarks that cannot be read or parsed (cut
    // short, not JSON) tell nothing: then no page can be known to be free of them.
    bool bookmarksKnown = !PrivacyService::isLinkedStore(file);
    const FileManager& files = FileManager::defaultManager();
    if (bookmarksKnown && files.itemExists(file)) {
        const std::optional<std::string> text = files.contentsAtPath(file);
        const nlohmann::json parsed = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        bookmarksKnown = parsed.is_object();
        if (bookmarksKnown) bookmarked(parsed, kept);
    }
    if (!run("create temp table if not exists kept_urls(url text primary key)") ||
        !run("delete from temp.kept_urls"))
        return false;
    for (const std::string& url : kept)
        if (!sqlite.execSQL("insert or ignore into temp.kept_urls values (?)", {url}).ok) return false;
    bool ok =
        (!bookmarksKnown ||
         run("delete from urls where id not in (select url from visits) and id not in (select url_id from "
             "keyword_search_terms) and url not in (select url from temp.kept_urls)")) &&
        run("update urls set visit_count = (select count(*) from visits where visits.url = urls.id), "
            "last_visit_time = ifnull((select max(visit_time) from visits where visits.url = urls.id), "
            "0) where visit_count != (select count(*) from visits where visits.url = urls.id) or "
            "last_visit_time != ifnull((select max(visit_time) from visits where visits.url = urls.id), 0)");
    ok = ok && run("delete from keyword_search_terms where url_id not in (select id from urls)");
    if (ok && PrivacyCleaner::hasTable("segments")) {
        if (PrivacyCleaner::hasTable("segment_usage"))
            ok =
                run("delete from segment_usage where segment_id in (select id from segments where url_id not "
                    "in (select id from urls))");
        ok = ok && run("delete from segments where url_id not in (select id from urls)");
    }
    if (ok && PrivacyCleaner::hasTable("visited_links"))
        ok = run("delete from visited_links where link_url_id not in (select id from urls) or id not in "
                 "(select visited_link_id from visits where visited_link_id is not null)");
    if (ok && PrivacyCleaner::hasTable("visit_source"))
        ok = run("delete from visit_source where id not in (select id from visits)");
    if (ok && PrivacyCleaner::hasTable("content_annotations"))
        ok = run("delete from content_annotations where visit_id not in (select id from visits)");
    if (ok && PrivacyCleaner::hasTable("context_annotations"))
        ok = run("delete from context_annotations where visit_id not in (select id from visits)");
    run("drop table if exists temp.kept_urls");
    return ok;
}

// A download's source addresses and slices go with it.
bool pruneDownloadParts() {
    bool ok = !PrivacyCleaner::hasTable("downloads_url_chains") ||
              run("delete from downloads_url_chains where id not in (select id from downloads)");
    if (ok && PrivacyCleaner::hasTable("downloads_slices"))
        ok = run("delete from downloads_slices where download_id not in (select id from downloads)");
    return ok;
}

// The downloads History holds now, by their GUIDs; the store must be open.
std::set<std::string> downloadGuids() {
    std::set<std::string> out;
    QueryResult rows = SQLiteUtil::shareInstance().queryDBData("select guid from downloads");
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!rows.text(r, 0).empty()) out.insert(std::string(rows.text(r, 0)));
    return out;
}

// Removes the entries of the shared proto database whose key names one of the downloads; false
// when the database is there but could not be read or changed (Chrome holds it while it runs).
bool removeDownloadEntries(const std::set<std::string>& guids) {
    const std::string folder = PrivacyService::chromeProtoDBPath();
    const FileManager& files = FileManager::defaultManager();
    if (guids.empty() || !files.itemExists(folder)) return true;
    if (PrivacyService::isLinkedStore(folder)) return false;
    leveldb::Options options;
    options.create_if_missing = false;
    leveldb::DB* opened = nullptr;
    if (!leveldb::DB::Open(options, folder, &opened).ok()) return false;
    std::unique_ptr<leveldb::DB> db(opened);
    leveldb::WriteBatch batch;
    bool any = false;
    {
        std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
        for (it->SeekToFirst(); it->Valid(); it->Next()) {
            const std::string_view key(it->key().data(), it->key().size());
            for (const std::string& guid : guids) {
                if (key.find(guid) == std::string_view::npos) continue;
                batch.Delete(it->key());
                any = true;
                break;
            }
        }
        if (!it->status().ok()) return false;
    }
    if (!any) return true;
    leveldb::WriteOptions write;
    write.sync = true;
    return db->Write(write, &batch).ok();
}

} // namespace

void ChromeStoreCleaner::openKind(Kind kind) {
    PrivacyCleaner::openKind(kind);
    downloadsBefore_.clear();
    downloadsErased_.clear();
    if (kind == Kind::Download && began()) downloadsBefore_ = downloadGuids();
}

std::string ChromeStoreCleaner::storeOf(Kind kind) const {
    switch (kind) {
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

bool ChromeStoreCleaner::finishPass(Kind kind) {
    switch (kind) {
    case Kind::Visit:
    case Kind::KeyWord:
        return pruneAddresses();
    case Kind::Download: {
        const std::set<std::string> now = downloadGuids();
        downloadsErased_.clear();
        for (const std::string& guid : downloadsBefore_)
            if (!now.count(guid)) downloadsErased_.insert(guid);
        // Left in the proto database, the erased downloads would be back at Chrome's next start;
        // while it cannot be changed, they stay in History too.
        return pruneDownloadParts() && removeDownloadEntries(downloadsErased_);
    }
    default:
        return true;
    }
}

PrivacyCleaner::Totals ChromeStoreCleaner::eraseKind(Kind kind, const FolderInfo::NodeList& records,
                                                     std::int64_t size) {
    switch (kind) {
    case Kind::Visit:
        return eraseTable(kind, "delete from visits;", records, size);
    case Kind::Download: {
        downloadsBefore_.clear();
        downloadsErased_.clear();
        SQLiteUtil& sqlite = SQLiteUtil::shareInstance();
        const std::string store = storeOf(kind);
        if (!PrivacyService::isLinkedStore(store) && sqlite.openDB(store, SQLiteUtil::Access::readOnly)) {
            downloadsBefore_ = downloadGuids();
            sqlite.closeDB("");
        }
        return eraseTable(kind, "delete from downloads;", records, size);
    }
    case Kind::KeyWord:
        return eraseTable(kind, "delete from keyword_search_terms;", records, size);
    case Kind::Cookie:
        return eraseTable(kind, "delete from cookies;", records, size);
    case Kind::Login:
        return eraseTable(kind, "delete from logins;", records, size);
    case Kind::Auto:
        return eraseTable(kind, "delete from autofill;", records, size);
    case Kind::DownloadFile:
    case Kind::LocalStore:
        return eraseEach(kind, records);
    }
    return {};
}

PrivacyCleaner::Totals ChromeStoreCleaner::eraseRecord(Kind kind, const FolderInfo& record,
                                                       bool& byStatement) {
    byStatement = true;
    const std::string& key = record.dbNumber;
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
        return deleteRecord("delete from cookies where creation_utc = ?", {key});
    case Kind::Login:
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
