/*
 * Erases browsing records from a profile's stores, either a whole kind at once (eraseKind) or one
 * record at a time (eraseRecord). Kinds kept in a database go through SQL delete statements;
 * logins sit in a JSON file, which removeLogins rewrites; downloaded files and stored items are
 * handed to other helpers. Both ways return totals, bytes first and then items, which are empty
 * when there was nothing to do. For a database row, eraseRecord needs began() to hold first.
 */
#include "app/FirefoxStoreCleaner.hpp"

#include "app/PrivacyFolderInfo.hpp"
#include "platform/foundation/FileManager.hpp"

#include <charconv>
#include <nlohmann/json.hpp>

namespace {

// The history path stands in for the whole profile: when it is empty, no kind is touched.
bool hasProfile() {
    return !PrivacyService::firefoxHistoryPath().empty();
}

// Takes the key only if all of it is a number that fits: "12" gives 12, while "12a", "" and an
// overflowing value give nothing.
std::optional<std::int64_t> integerKey(const std::string& key) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return value;
}

bool sameId(const nlohmann::ordered_json& login, std::int64_t id) {
    if (!login.is_object() || !login.contains("id")) return false;
    const auto& value = login["id"];
    // The parser stores non-negative integers as unsigned, so an id of 7 in the file is compared
    // here. The sign is tested before the cast, since -1 would otherwise turn into
    // 18446744073709551615 and could match.
    if (value.is_number_unsigned())
        return id >= 0 && value.get<std::uint64_t>() == static_cast<std::uint64_t>(id);
    return value.is_number_integer() && value.get<std::int64_t>() == id;
}

} // namespace

// Without onlyId the whole list is emptied. The result tells two cases apart: nothing means the
// file could not be read, understood or written, and 0 means it was read but held no matching
// login.
std::optional<std::int64_t> FirefoxStoreCleaner::removeLogins(const std::string& path,
                                                              const std::optional<std::int64_t>& onlyId) {
    const FileManager& files = FileManager::defaultManager();
    if (path.empty() || !files.fileExists(path)) return std::nullopt;
    std::optional<std::string> text = files.contentsAtPath(path);
    if (!text) return std::nullopt;
    // With exceptions turned off, broken JSON yields a discarded value, which is not an object and
    // so fails the next test.
    nlohmann::ordered_json file = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (!file.is_object() || !file.contains("logins") || !file["logins"].is_array()) return std::nullopt;
    auto& logins = file["logins"];
    const std::size_t before = logins.size();
    if (onlyId) {
        nlohmann::ordered_json kept = nlohmann::ordered_json::array();
        // Logins that stay are moved into the new array in their old order; the emptied originals
        // go when it replaces the old one.
        for (auto& login : logins)
            if (!sameId(login, *onlyId)) kept.push_back(std::move(login));
        logins = std::move(kept);
    } else {
        logins = nlohmann::ordered_json::array();
    }
    const auto removed = static_cast<std::int64_t>(before - logins.size());
    // Nothing matched, so the file is left unwritten.
    if (removed == 0) return 0;
    std::string out;
    // dump throws on a string that is not valid UTF-8; the file has not been touched by then.
    try {
        out = file.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (files.replaceContents(path, out)) return std::nullopt;
    return removed;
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
        return eraseTable(storeOf(kind), "delete from moz_historyvisits;", records, size);
    case Kind::Download:
        return eraseTable(storeOf(kind), "delete from moz_annos;", records, size);
    case Kind::KeyWord:
        return eraseTable(storeOf(kind), "delete from moz_keywords;", records, size);
    case Kind::Cookie:
        return eraseTable(storeOf(kind), "delete from moz_cookies;", records, size);
    case Kind::Auto:
        return eraseTable(storeOf(kind), "delete from moz_formhistory;", records, size);
    case Kind::Login: {
        const std::string logins = PrivacyService::firefoxLoginPath();
        std::optional<std::int64_t> removed = removeLogins(logins, std::nullopt);
        // A login file that is there but could not be changed counts all the records as failed;
        // one that is absent leaves nothing to do.
        if (!removed)
            return present(logins) ? Totals::failure(static_cast<std::int64_t>(records.size())) : Totals{};
        if (*removed == 0) return {};
        // The totals are the caller's figures for the records it listed, not the number of logins
        // removed from the file.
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
    // Set before the early return below, so a database kind reports true even when nothing has
    // begun; the file kinds reset it in their own cases.
    byStatement = true;
    const std::string& key = record.dbNumber;
    // Logins, downloaded files and stored items are files, not rows of a database.
    if (!began() && kind != Kind::Login && kind != Kind::DownloadFile && kind != Kind::LocalStore)
        return notBegun(kind);
    switch (kind) {
    case Kind::Visit:
        return deleteRecord("delete from moz_historyvisits where id = ?", {key});
    case Kind::Download:
        return deleteRecord("delete from moz_annos where id = ?", {key});
    case Kind::KeyWord:
        return deleteRecord("delete from moz_keywords where id = ?", {key});
    case Kind::Cookie:
        return deleteRecord("delete from moz_cookies where id = ?", {key});
    case Kind::Auto:
        // The key may carry more after a comma: "17,x" binds "17". Without a comma, find gives
        // npos and substr keeps the whole key.
        return deleteRecord("delete from moz_formhistory where id = ?", {key.substr(0, key.find(','))});
    case Kind::Login: {
        byStatement = false;
        std::optional<std::int64_t> id = integerKey(key);
        if (!id || !hasProfile()) return {};
        const std::string logins = PrivacyService::firefoxLoginPath();
        std::optional<std::int64_t> removed = removeLogins(logins, id);
        if (!removed) return present(logins) ? Totals::failure() : Totals{};
        // Bytes are a fixed size per login, multiplied by the number that matched the id.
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
