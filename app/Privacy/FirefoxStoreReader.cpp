#include "app/Privacy/FirefoxStoreReader.hpp"

#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "app/Privacy/ProfileWay.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"

#include <nlohmann/json.hpp>

using Kind = PrivacyService::BowserList;

namespace {

const std::string icon = "firefox";

void report(const FolderInfo::Progress& progress, const std::string& path) {
    if (progress) DispatchQueue::main().async([progress, path] { progress(path, 0); });
}

// Whether something stands at the path that is no regular file (a pipe would hold the read).
bool holdsNoFile(const std::string& path) {
    const FileManager& files = FileManager::defaultManager();
    return files.itemExists(path) && !files.isRegularFile(path);
}

// The saved logins; nothing when the file cannot be read as an object holding a "logins" array.
std::optional<FolderInfo::NodeList> logins(const std::string& path) {
    std::optional<std::string> text = FileManager::defaultManager().contentsAtPath(path);
    if (!text) return std::nullopt;
    nlohmann::json file = nlohmann::json::parse(*text, nullptr, false);
    if (!file.is_object() || !file.contains("logins") || !file["logins"].is_array()) return std::nullopt;
    FolderInfo::NodeList rows;
    const nlohmann::json& list = file["logins"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& login = list[i];
        if (!login.is_object() || !login.contains("id") || !login["id"].is_number_integer()) continue;
        std::string name;
        if (login.contains("formSubmitURL") && login["formSubmitURL"].is_string())
            name = login["formSubmitURL"].get<std::string>();
        // A login that keeps no time of its making shows none.
        Date created = PrivacyFolderInfo::noDate();
        if (login.contains("timeCreated") && login["timeCreated"].is_number())
            created = Date(login["timeCreated"].get<double>() / 1000.0);
        const std::string key = login["id"].is_number_unsigned()
                                    ? std::to_string(login["id"].get<std::uint64_t>())
                                    : std::to_string(login["id"].get<std::int64_t>());
        rows.push_back(PrivacyFolderInfo::recordRow(static_cast<std::int64_t>(i), std::move(name), icon,
                                                    PrivacyService::singleSize, created,
                                                    PrivacyFolderInfo::emptyFileURL(), key));
    }
    return rows;
}

FolderInfo::NodeList localStorage(const std::string& folder, std::int64_t& total) {
    FolderInfo::NodeList rows;
    auto entries = FileManager::defaultManager().contentsOfDirectory(
        URL::fileURLWithPath(folder, true), std::nullopt,
        DirectoryEnumerationOptions::skipsHiddenFiles |
            DirectoryEnumerationOptions::skipsSubdirectoryDescendants |
            DirectoryEnumerationOptions::skipsPackageDescendants);
    // A folder that cannot be listed is not one that holds nothing.
    if (!entries) return PrivacyFolderInfo::unreadableRows(icon);
    for (const URL& entry : *entries) {
        // An entry that is a link leads out of the folder: it is neither counted nor offered, and
        // says it could not be read.
        if (FileManager::defaultManager().isSymbolicLink(entry.path())) {
            rows.push_back(PrivacyFolderInfo::unreadableRow(static_cast<std::int64_t>(rows.size()), icon));
            continue;
        }
        auto values = entry.resourceValues(FolderInfo::listingKeys());
        const std::int64_t size = PrivacyFolderInfo::itemSize(entry, values);
        std::string name = entry.lastPathComponent();
        if (name.empty()) name = PrivacyService::defaultName;
        rows.push_back(PrivacyFolderInfo::storageRow(static_cast<std::int64_t>(rows.size()), std::move(name),
                                                     icon, size, values, entry));
        total += size;
    }
    return rows;
}

} // namespace

PrivacyService::KindRows FirefoxStoreReader::read(const FolderInfo::Progress& progress) {
    PrivacyService::KindRows result;
    const bool noProfile = PrivacyFolderInfo::getFireFoxPath().empty();
    // The clean acts on the profile read here, and on no other put in its place.
    ProfileWay::take("Firefox", noProfile ? "" : PrivacyService::firefoxProfilePath());
    if (noProfile) return result;
    const std::string places = PrivacyService::firefoxHistoryPath();
    QueryResult visits, annotations, keywords, cookies, forms;
    // A download's visits are the download itself, which its annotations stand for.
    const bool q1 = PrivacyFolderInfo::getDBInfo(
        places,
        "select * from  moz_places inner join moz_historyvisits on "
        "moz_historyvisits.place_id = moz_places.id where moz_historyvisits.visit_type is not 7 "
        "order by id,visit_date desc;",
        visits, progress);
    // A download is two annotations of its page: the file's address and its metadata; it is shown
    // once, by the address, with the size the metadata gives. An address holding a zero byte would
    // read as the text before it: such a record names no file.
    const bool q2 = PrivacyFolderInfo::getDBInfo(
        places,
        "select moz_annos.*, case when instr(cast(moz_annos.content as blob), x'00') then null else "
        "moz_annos.content end as wholeContent, (select json_extract(meta.content, '$.fileSize') from "
        "moz_annos meta join moz_anno_attributes metaName on metaName.id = meta.anno_attribute_id where "
        "metaName.name = 'downloads/metaData' and meta.place_id = moz_annos.place_id and "
        "json_valid(meta.content)) as recordFileSize from moz_annos join moz_anno_attributes on "
        "moz_anno_attributes.id = moz_annos.anno_attribute_id where moz_anno_attributes.name = "
        "'downloads/destinationFileURI';",
        annotations, progress);
    const bool q3 = PrivacyFolderInfo::getDBInfo(
        places, "select * from moz_places inner join moz_keywords on moz_keywords.place_id = moz_places.id;",
        keywords, progress);
    const bool q4 = PrivacyFolderInfo::getDBInfo(PrivacyService::firefoxCookiesPath(),
                                                 "select * from moz_cookies;", cookies, progress);
    const bool q5 = PrivacyFolderInfo::getDBInfo(PrivacyService::firefoxAutoPath(),
                                                 "select * from moz_formhistory;", forms, progress);

    PrivacyFolderInfo::KindRowMaker maker;
    if (q1) {
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(visits, Kind::Visit, "url", "visit_date",
                                                                    1000000, icon, "id");
        result[Kind::Visit] = maker.manageData(Kind::Visit, "Private_Visit", total, std::move(rows));
    }
    if (q2) {
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(annotations, Kind::Download, "content",
                                                                    "dateAdded", 1000000, icon, "id");
        auto [files, fileTotal] =
            PrivacyFolderInfo::getCategoryInfoList(annotations, Kind::DownloadFile, "wholeContent",
                                                   "dateAdded", 1, icon, "id", "", "", 0.0, "recordFileSize");
        result[Kind::Download] = maker.manageData(Kind::Download, "Private_Download", total, std::move(rows));
        PrivacyFolderInfo::nameByFile(files);
        result[Kind::DownloadFile] =
            maker.manageData(Kind::DownloadFile, "Private_Download", fileTotal, std::move(files));
    }
    if (q3) {
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(
            keywords, Kind::KeyWord, "keyword", "last_visit_date", 1000000, icon, "id", "url");
        result[Kind::KeyWord] = maker.manageData(Kind::KeyWord, "Private_Keyword", total, std::move(rows));
    }
    if (q4) {
        // Firefox stopped keeping a cookie's base domain; its host names it then.
        const std::string name = cookies.column("baseDomain") ? "baseDomain" : "host";
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(cookies, Kind::KeyWord, name,
                                                                    "creationTime", 1000000, icon, "id");
        result[Kind::Cookie] = maker.manageData(Kind::Cookie, "Private_Cookie", total, std::move(rows));
    }
    if (q5) {
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(forms, Kind::Auto, "fieldname",
                                                                    "firstUsed", 1000000, icon, "id", "id");
        result[Kind::Auto] = maker.manageData(Kind::Auto, "Private_AutoFill", total, std::move(rows));
    }
    const FileManager& files = FileManager::defaultManager();
    const std::string loginPath = PrivacyService::firefoxLoginPath();
    if (files.itemExists(loginPath)) {
        report(progress, loginPath);
        // Firefox restores the logins from their backup: with either a link, or either no file,
        // none can be erased.
        const std::string backup = PrivacyService::firefoxLoginBackupPath();
        // A file that cannot be read as a list of logins says so too.
        std::optional<FolderInfo::NodeList> rows;
        if (!PrivacyService::isLinkedStore(loginPath) && !PrivacyService::isLinkedStore(backup) &&
            !holdsNoFile(loginPath) && !holdsNoFile(backup))
            rows = logins(loginPath);
        if (rows) {
            const auto size = PrivacyService::singleSize * static_cast<std::int64_t>(rows->size());
            result[Kind::Login] = maker.manageData(Kind::Login, "Private_Login", size, std::move(*rows));
        } else {
            result[Kind::Login] =
                maker.manageData(Kind::Login, "Private_Login", 0, PrivacyFolderInfo::unreadableRows(icon));
        }
    }
    const std::string storage = PrivacyService::firefoxLocalStorePath();
    if (!storage.empty() && files.itemExists(storage)) {
        report(progress, storage);
        std::int64_t total = 0;
        FolderInfo::NodeList rows = PrivacyService::isLinkedStore(storage)
                                        ? PrivacyFolderInfo::unreadableRows(icon)
                                        : localStorage(storage, total);
        result[Kind::LocalStore] =
            maker.manageData(Kind::LocalStore, "Private_LocalStroge", total, std::move(rows));
    }
    return result;
}
