#include "app/Privacy/FirefoxStoreCleaner.hpp"

#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "app/Privacy/SQLiteUtil.hpp"
#include "platform/foundation/FileManager.hpp"

#include <charconv>
#include <nlohmann/json.hpp>

namespace {

bool run(const std::string& statement) {
    return SQLiteUtil::shareInstance().execSQL(statement).ok;
}

// The download annotations of a place: the file's address and its metadata.
const std::string downloadAnnos =
    "anno_attribute_id in (select id from moz_anno_attributes where name like 'downloads/%')";

// After visits or downloads went: the places (all of them, or those `among` names, with its bound
// values) that no visit, bookmark, keyword or annotation holds any more go, with what was typed
// for them and the hosts no place is left on, and the places that stay count the visits they
// still have, so the address bar offers no erased address. The visit types Firefox leaves out of
// its count (embedded, download, framed, reload) are left out here too.
bool prunePlaces(const std::string& among = "", const std::vector<std::string>& values = {}) {
    SQLiteUtil& sqlite = SQLiteUtil::shareInstance();
    const std::string which = among.empty() ? "" : " and " + among;
    const std::string visits =
        "select count(*) from moz_historyvisits v where v.place_id = moz_places.id and "
        "v.visit_type not in (0, 4, 7, 8, 9)";
    const std::string last =
        "select max(visit_date) from moz_historyvisits v where v.place_id = moz_places.id";
    bool ok =
        sqlite
            .execSQL(
                "delete from moz_places where id not in (select place_id from moz_historyvisits where "
                "place_id is not null) and id not in (select fk from moz_bookmarks where fk is not null) "
                "and id not in (select place_id from moz_keywords where place_id is not null) and id not "
                "in (select place_id from moz_annos) and foreign_count = 0" +
                    which,
                values)
            .ok &&
        sqlite
            .execSQL("update moz_places set visit_count = (" + visits + "), last_visit_date = (" + last +
                         ") where (visit_count is not (" + visits + ") or last_visit_date is not (" + last +
                         "))" + which,
                     values)
            .ok;
    if (ok && PrivacyCleaner::hasTable("moz_inputhistory"))
        ok = run("delete from moz_inputhistory where place_id not in (select id from moz_places)");
    if (ok && PrivacyCleaner::hasTable("moz_origins"))
        ok = run(
            "delete from moz_origins where id not in (select origin_id from moz_places where origin_id is "
            "not null)");
    return ok;
}

// Takes the logins (all, or the one with the id) out of "logins.json" and, first, out of the
// backup beside it, from which Firefox would restore them: while the backup cannot be changed the
// logins stay in the file too. The number taken out of the file; nothing when it or its backup
// could not be changed, or is a link.
std::optional<std::int64_t> removeSavedLogins(const std::optional<std::int64_t>& onlyId) {
    const std::string logins = PrivacyService::firefoxLoginPath();
    const std::string backup = PrivacyService::firefoxLoginBackupPath();
    const FileManager& files = FileManager::defaultManager();
    if (PrivacyService::isLinkedStore(logins) || PrivacyService::isLinkedStore(backup) ||
        !files.fileExists(logins))
        return std::nullopt;
    if (!backup.empty() && files.itemExists(backup) && !FirefoxStoreCleaner::removeLogins(backup, onlyId))
        return std::nullopt;
    return FirefoxStoreCleaner::removeLogins(logins, onlyId);
}

// Erases every download: the download annotations and the download visits, then the places
// nothing else holds; the annotations and visits that went, nothing when a step failed.
std::optional<std::int64_t> eraseDownloads() {
    SQLiteUtil& sqlite = SQLiteUtil::shareInstance();
    if (!run("create temp table if not exists erased_places(id integer primary key)") ||
        !run("delete from temp.erased_places") ||
        !run("insert or ignore into temp.erased_places select place_id from moz_annos where " +
             downloadAnnos) ||
        !run("insert or ignore into temp.erased_places select place_id from moz_historyvisits where "
             "visit_type = 7 and place_id is not null"))
        return std::nullopt;
    SQLiteUtil::ExecResult annos = sqlite.execSQL("delete from moz_annos where " + downloadAnnos);
    SQLiteUtil::ExecResult visits = sqlite.execSQL("delete from moz_historyvisits where visit_type = 7");
    const bool ok = annos.ok && visits.ok && prunePlaces("id in (select id from temp.erased_places)");
    run("drop table if exists temp.erased_places");
    if (!ok) return std::nullopt;
    return annos.changes + visits.changes;
}

bool hasProfile() {
    return !PrivacyService::firefoxHistoryPath().empty();
}

std::optional<std::int64_t> integerKey(const std::string& key) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return value;
}

bool sameId(const nlohmann::ordered_json& login, std::int64_t id) {
    if (!login.is_object() || !login.contains("id")) return false;
    const auto& value = login["id"];
    if (value.is_number_unsigned())
        return id >= 0 && value.get<std::uint64_t>() == static_cast<std::uint64_t>(id);
    return value.is_number_integer() && value.get<std::int64_t>() == id;
}

} // namespace

std::optional<std::int64_t> FirefoxStoreCleaner::removeLogins(const std::string& path,
                                                              const std::optional<std::int64_t>& onlyId) {
    const FileManager& files = FileManager::defaultManager();
    if (path.empty() || !files.fileExists(path)) return std::nullopt;
    std::optional<std::string> text = files.contentsAtPath(path);
    if (!text) return std::nullopt;
    nlohmann::ordered_json file = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (!file.is_object() || !file.contains("logins") || !file["logins"].is_array()) return std::nullopt;
    auto& logins = file["logins"];
    const std::size_t before = logins.size();
    if (onlyId) {
        nlohmann::ordered_json kept = nlohmann::ordered_json::array();
        for (auto& login : logins)
            if (!sameId(login, *onlyId)) kept.push_back(std::move(login));
        logins = std::move(kept);
    } else {
        logins = nlohmann::ordered_json::array();
    }
    const auto removed = static_cast<std::int64_t>(before - logins.size());
    if (removed == 0) return 0;
    std::string out;
    try {
        out = file.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (files.replaceContents(path, out)) return std::nullopt;
    return removed;
}

bool FirefoxStoreCleaner::finishPass(Kind kind) {
    return kind != Kind::Visit || prunePlaces();
}

PrivacyCleaner::Totals FirefoxStoreCleaner::eraseDownload(const std::string& key) {
    // A download is its page's download annotations and the visits that made it; the page goes
    // too when nothing else holds it.
    SQLiteUtil& sqlite = SQLiteUtil::shareInstance();
    QueryResult place = sqlite.queryDBData("select place_id from moz_annos where id = ?", {key});
    if (place.failed()) return Totals::failure();
    if (place.size() == 0) return {};
    const std::string placeId(place.text(0, 0));
    Totals erased = deleteRecord("delete from moz_annos where place_id = ? and " + downloadAnnos, {placeId});
    if (erased.failed > 0) return erased;
    if (!sqlite.execSQL("delete from moz_historyvisits where place_id = ? and visit_type = 7", {placeId})
             .ok ||
        !prunePlaces("id = ?", {placeId}))
        return Totals::failure();
    return erased;
}

std::string FirefoxStoreCleaner::storeOf(Kind kind) const {
    switch (kind) {
    case Kind::Visit:
    case Kind::Download:
    case Kind::KeyWord:
        return PrivacyService::firefoxHistoryPath();
    case Kind::Cookie:
        return PrivacyService::firefoxCookiesPath();
    case Kind::Auto:
        return PrivacyService::firefoxAutoPath();
    default:
        return "";
    }
}

PrivacyCleaner::Totals FirefoxStoreCleaner::eraseKind(Kind kind, const FolderInfo::NodeList& records,
                                                      std::int64_t size) {
    if (!hasProfile()) return {};
    switch (kind) {
    case Kind::Visit:
        // A download's visits belong to the download.
        return eraseTable(kind, "delete from moz_historyvisits where visit_type is not 7;", records, size);
    case Kind::Download:
        return eraseInOnePass(kind, eraseDownloads, records, size);
    case Kind::KeyWord:
        return eraseTable(kind, "delete from moz_keywords;", records, size);
    case Kind::Cookie:
        return eraseTable(kind, "delete from moz_cookies;", records, size);
    case Kind::Auto:
        return eraseTable(kind, "delete from moz_formhistory;", records, size);
    case Kind::Login: {
        std::optional<std::int64_t> removed = removeSavedLogins(std::nullopt);
        if (!removed)
            return present(PrivacyService::firefoxLoginPath())
                       ? Totals::failure(static_cast<std::int64_t>(records.size()))
                       : Totals{};
        if (*removed == 0) return {};
        return {size, static_cast<std::int64_t>(records.size())};
    }
    case Kind::DownloadFile:
    case Kind::LocalStore:
        return eraseEach(kind, records);
    }
    return {};
}

PrivacyCleaner::Totals FirefoxStoreCleaner::eraseRecord(Kind kind, const FolderInfo& record,
                                                        bool& byStatement) {
    byStatement = true;
    const std::string& key = record.dbNumber;
    // Logins, downloaded files and stored items are files, not rows of a database.
    if (!began() && kind != Kind::Login && kind != Kind::DownloadFile && kind != Kind::LocalStore)
        return notBegun(kind);
    switch (kind) {
    case Kind::Visit:
        return deleteRecord("delete from moz_historyvisits where id = ? and visit_type is not 7", {key});
    case Kind::Download:
        return eraseDownload(key);
    case Kind::KeyWord:
        return deleteRecord("delete from moz_keywords where id = ?", {key});
    case Kind::Cookie:
        return deleteRecord("delete from moz_cookies where id = ?", {key});
    case Kind::Auto:
        return deleteRecord("delete from moz_formhistory where id = ?", {key.substr(0, key.find(','))});
    case Kind::Login: {
        byStatement = false;
        std::optional<std::int64_t> id = integerKey(key);
        if (!id || !hasProfile()) return {};
        std::optional<std::int64_t> removed = removeSavedLogins(id);
        if (!removed) return present(PrivacyService::firefoxLoginPath()) ? Totals::failure() : Totals{};
        return {PrivacyService::singleSize * *removed, *removed};
    }
    case Kind::DownloadFile:
        byStatement = false;
        return hasProfile() ? removeDownloadedFile(record) : Totals{};
    case Kind::LocalStore:
        byStatement = false;
        return hasProfile() ? removeStorageItem(record, PrivacyService::firefoxLocalStorePath(), "")
                            : Totals{};
    }
    return {};
}
