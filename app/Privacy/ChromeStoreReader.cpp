#include "app/Privacy/ChromeStoreReader.hpp"

#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "app/Privacy/ProfileWay.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"

using Kind = PrivacyService::BowserList;

namespace {

const std::string icon = "chrome";

// The local-storage files: one row per visible entry, a journal left to the file it belongs to.
PrivacyService::KindRows::mapped_type localStorage(PrivacyFolderInfo::KindRowMaker& maker) {
    const std::string folder = PrivacyService::chromeLocalStorePath();
    if (PrivacyService::isLinkedStore(folder))
        return maker.manageData(Kind::LocalStore, "Private_LocalStroge", 0,
                                PrivacyFolderInfo::unreadableRows(icon));
    const FileManager& files = FileManager::defaultManager();
    FolderInfo::NodeList rows;
    std::int64_t total = 0;
    auto entries = FileManager::defaultManager().contentsOfDirectory(
        URL::fileURLWithPath(folder, true), std::nullopt, DirectoryEnumerationOptions::skipsHiddenFiles);
    // A folder that cannot be listed is not one that holds nothing.
    if (!entries)
        return maker.manageData(Kind::LocalStore, "Private_LocalStroge", 0,
                                PrivacyFolderInfo::unreadableRows(icon));
    for (const URL& entry : *entries) {
        const std::string name = entry.lastPathComponent();
        if (name.empty() || name.find("localstorage-journal") != std::string::npos) continue;
        // An entry that is a link leads out of the folder: it is neither counted nor offered, and
        // says it could not be read.
        if (files.isSymbolicLink(entry.path())) {
            rows.push_back(PrivacyFolderInfo::unreadableRow(static_cast<std::int64_t>(rows.size()), icon));
            continue;
        }
        auto values = entry.resourceValues(FolderInfo::listingKeys());
        // A folder (the "leveldb" database) counts the bytes it holds.
        const std::int64_t size = PrivacyFolderInfo::itemSize(entry, values);
        rows.push_back(PrivacyFolderInfo::storageRow(static_cast<std::int64_t>(rows.size()), name, icon, size,
                                                     values, entry));
        total += size;
    }
    return maker.manageData(Kind::LocalStore, "Private_LocalStroge", total, std::move(rows));
}

} // namespace

PrivacyService::KindRows ChromeStoreReader::read(const FolderInfo::Progress& progress) {
    // The clean acts on the profile read here, and on no other put in its place.
    ProfileWay::take("Chrome", PrivacyService::chromeProfilePath());
    const std::string history = PrivacyService::chromeHistoryPath();
    QueryResult visits, downloads, searches, cookies, logins, forms;
    // The visit's own id and the page's address, which the join would otherwise hide behind the
    // address table's columns of the same names.
    const bool q1 = PrivacyFolderInfo::getDBInfo(
        history,
        "select *, urls.url as url, visits.id as id from visits inner join urls on visits.url = urls.id",
        visits, progress);
    // A path holding a zero byte reads as the text before it, another file than the record's:
    // such a record names no file.
    const bool q2 = PrivacyFolderInfo::getDBInfo(
        history,
        "select *, case when instr(cast(target_path as blob), x'00') then null else target_path end as "
        "whole_target_path from downloads order by start_time desc;",
        downloads, progress);
    const bool q3 = PrivacyFolderInfo::getDBInfo(
        history,
        "select * from urls inner join keyword_search_terms on keyword_search_terms.url_id = urls.id;",
        searches, progress);
    const bool q4 =
        PrivacyFolderInfo::getDBInfo(PrivacyService::chromeCookiePath(),
                                     "select * from cookies order by creation_utc desc;", cookies, progress);
    const bool q5 = PrivacyFolderInfo::getDBInfo(PrivacyService::chromeLoginPath(), "select * from logins;",
                                                 logins, progress);
    const bool q6 = PrivacyFolderInfo::getDBInfo(PrivacyService::chromeAutoPath(), "select * from autofill;",
                                                 forms, progress);

    PrivacyService::KindRows result;
    PrivacyFolderInfo::KindRowMaker maker;
    if (q1) {
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(visits, Kind::Visit, "url", "visit_time",
                                                                    1000000, icon, "id", "", "", epochOffset);
        result[Kind::Visit] = maker.manageData(Kind::Visit, "Private_Visit", total, std::move(rows));
    }
    if (q2) {
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(
            downloads, Kind::Download, "target_path", "start_time", 1000000, icon, "id", "", "", epochOffset);
        auto [files, fileTotal] =
            PrivacyFolderInfo::getCategoryInfoList(downloads, Kind::DownloadFile, "whole_target_path",
                                                   "start_time", 0, icon, "", "", "", 0.0, "total_bytes");
        // Chrome brings the downloads back from its proto database, which a link puts out of reach.
        if (PrivacyService::isLinkedStore(PrivacyService::chromeProtoDBPath())) {
            rows = PrivacyFolderInfo::unreadableRows(icon);
            total = 0;
        }
        result[Kind::Download] = maker.manageData(Kind::Download, "Private_Download", total, std::move(rows));
        PrivacyFolderInfo::nameByFile(files);
        result[Kind::DownloadFile] =
            maker.manageData(Kind::DownloadFile, "Private_Download", fileTotal, std::move(files));
    }
    if (q3) {
        // The rows are keyed by the page's id, which keyword_search_terms holds as url_id.
        // A search is dated by the last visit of its page.
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(
            searches, Kind::KeyWord, "title", "last_visit_time", 1000000, icon, "id", "url", "", epochOffset);
        result[Kind::KeyWord] = maker.manageData(Kind::KeyWord, "Private_Keyword", total, std::move(rows));
    }
    if (q4) {
        auto [rows, total] =
            PrivacyFolderInfo::getCategoryInfoList(cookies, Kind::Cookie, "host_key", "creation_utc", 1000000,
                                                   icon, "creation_utc", "", "", epochOffset);
        result[Kind::Cookie] = maker.manageData(Kind::Cookie, "Private_Cookie", total, std::move(rows));
    }
    if (q5) {
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(
            logins, Kind::Login, "signon_realm", "date_created", 1000000, icon, "origin_url", "signon_realm",
            "username_value", epochOffset);
        result[Kind::Login] = maker.manageData(Kind::Login, "Private_Login", total, std::move(rows));
    }
    if (q6) {
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(forms, Kind::Auto, "name", "date_created",
                                                                    1, icon, "name", "value");
        result[Kind::Auto] = maker.manageData(Kind::Auto, "Private_AutoFill", total, std::move(rows));
    }
    const std::string localStore = PrivacyService::chromeLocalStorePath();
    if (FileManager::defaultManager().itemExists(localStore)) {
        if (progress) DispatchQueue::main().async([progress, localStore] { progress(localStore, 0); });
        result[Kind::LocalStore] = localStorage(maker);
    }
    return result;
}
