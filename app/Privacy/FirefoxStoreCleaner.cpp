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

// After visits went: the places no visit, bookmark, keyword or download holds any more go, with
// what was typed for them and the hosts no place is left on, and the places that stay count the
// visits they still have, so the address bar offers no erased address. The visit types Firefox
// leaves out of its count (embedded, download, framed, reload) are left out here too.
bool prunePlaces() {
    const std::string visits =
        "select count(*) from moz_historyvisits v where v.place_id = moz_places.id and "
        "v.visit_type not in (0, 4, 7, 8, 9)";
    const std::string last =
        "select max(visit_date) from moz_historyvisits v where v.place_id = moz_places.id";
    bool ok =
        run("delete from moz_places where id not in (select place_id from moz_historyvisits where place_id "
            "is not null) and id not in (select fk from moz_bookmarks where fk is not null) and id not in "
            "(select place_id from moz_keywords where place_id is not null) and id not in (select place_id "
            "from moz_annos) and foreign_count = 0") &&
        run("update moz_places set visit_count = (" + visits + "), last_visit_date = (" + last +
            ") where visit_count is not (" + visits + ") or last_visit_date is not (" + last + ")");
    if (ok && PrivacyCleaner::hasTable("moz_inputhistory"))
        ok = run("delete from moz_inputhistory where place_id not in (select id from moz_places)");
    if (ok && PrivacyCleaner::hasTable("moz_origins"))
        ok = run(
            "delete from moz_origins where id not in (select origin_id from moz_places where origin_id is "
            "not null)");
    return ok;
}

// Firefox keeps the logins a second time beside the file and restores them from there; they leave
// it too. True when there is no backup or it was rewritten.
bool removeFromBackup(const std::optional<std::int64_t>& onlyId) {
    const std::string backup = PrivacyService::firefoxLoginBackupPath();
    return backup.empty() || !FileManager::defaultManager().itemExists(backup) ||
           FirefoxStoreCleaner::removeLogins(backup, onlyId).has_value();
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
        return eraseTable(kind, "delete from moz_historyvisits;", records, size);
    case Kind::Download:
        return eraseTable(kind, "delete from moz_annos;", records, size);
    case Kind::KeyWord:
        return eraseTable(kind, "delete from moz_keywords;", records, size);
    case Kind::Cookie:
        return eraseTable(kind, "delete from moz_cookies;", records, size);
    case Kind::Auto:
        return eraseTable(kind, "delete from moz_formhistory;", records, size);
    case Kind::Login: {
        const std::string logins = PrivacyService::firefoxLoginPath();
        std::optional<std::int64_t> removed = removeLogins(logins, std::nullopt);
        const bool backedUp = removeFromBackup(std::nullopt);
        if (!removed || !backedUp)
            return present(logins) ? Totals::failure(static_cast<std::int64_t>(records.size())) : Totals{};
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
        return deleteRecord("delete from moz_historyvisits where id = ?", {key});
    case Kind::Download:
        // A download is its page's download annotations: the file's address and its metadata.
        return deleteRecord(
            "delete from moz_annos where place_id = (select place_id from moz_annos where id = ?) "
            "and anno_attribute_id in (select id from moz_anno_attributes where name like "
            "'downloads/%')",
            {key});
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
        const std::string logins = PrivacyService::firefoxLoginPath();
        std::optional<std::int64_t> removed = removeLogins(logins, id);
        const bool backedUp = removeFromBackup(id);
        if (!removed || !backedUp) return present(logins) ? Totals::failure() : Totals{};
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
