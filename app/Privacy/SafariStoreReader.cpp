/*
 * Collects what Safari has stored and turns it into one set of rows for each kind. The history and
 * local-storage queries run first, then the rows are built in turn from those results, the
 * download list and the cookie storage. A kind whose query or file is not available is left out of
 * the result, while kinds that Safari does not keep get an empty entry. The key put into a row
 * matters beyond display, because SafariStoreCleaner later finds the download entry or cookie by
 * it. inLocalStorage serves both sides, so the rows offered and the files removed are held to the
 * same folder test.
 */
#include "app/Privacy/SafariStoreReader.hpp"

#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HTTPCookieStorage.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/NSProcessInfo.hpp"
#include "platform/foundation/PathComponents.hpp"
#include "platform/foundation/PropertyList.hpp"

using Kind = PrivacyService::BowserList;

namespace {

const std::string icon = "safari";

// The block runs later on the main queue, so it holds its own copies of the callback and the path.
// An empty callback posts nothing.
void report(const FolderInfo::Progress& progress, const std::string& path) {
    if (progress) DispatchQueue::main().async([progress, path] { progress(path, 0); });
}

// Searching goes on behind each hit in the original text, so inserted text is never scanned again.
// "~/Downloads/a.zip" with "~/" replaced by "/Users/me/" becomes "/Users/me/Downloads/a.zip". The
// searched text must not be empty, or the position would never advance and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size())
        out.append(text, pos, hit - pos).append(to);
    return out.append(text, pos, std::string::npos);
}

// One list entry can give two rows: one for the entry itself, and one for the downloaded file if
// that is still found with a size above zero. Both carry the same position and key.
void downloads(PrivacyService::KindRows& result, PrivacyFolderInfo::KindRowMaker& maker,
               const std::string& path) {
    FolderInfo::NodeList entries, files;
    std::int64_t fileTotal = 0;
    std::optional<PropertyList> list = PropertyList::read(path);
    // A list that cannot be read is not one that holds nothing.
    if (!list) {
        result[Kind::Download] =
            maker.manageData(Kind::Download, "Private_Download", 0, PrivacyFolderInfo::unreadableRows(icon));
        result[Kind::DownloadFile] = maker.manageData(Kind::DownloadFile, "Private_Download", 0,
                                                      PrivacyFolderInfo::unreadableRows(icon));
        return;
    }
    // Without a history array the pointer is null and the loop does not run, which leaves both
    // kinds present but empty.
    const PropertyList::Array* history = list->array("DownloadHistory");
    const std::string home = "/Users/" + NSUserName() + "/";
    // Taken once before the loop, so that all entries without a finish date share the same moment.
    const Date now = Date::now();
    for (std::size_t i = 0; history && i < history->size(); ++i) {
        const PropertyList& entry = (*history)[i];
        if (entry.type() != PropertyList::Type::Dictionary) continue;
        const PropertyList* stored = entry.get("DownloadEntryPath");
        const std::string name = stored ? stored->stringValue().value_or("") : "";
        const PropertyList* finished = entry.get("DownloadEntryDateFinishedKey");
        std::optional<PropertyList::Date> when = finished ? finished->dateValue() : std::nullopt;
        const Date date = when ? Date(when->seconds) : now;
        const PropertyList* identifier = entry.get("DownloadEntryIdentifier");
        const std::string key = identifier ? identifier->stringValue().value_or("") : "";
        // The position is the index in the stored array, so skipped entries leave gaps: with three
        // entries and the second file gone, the file rows have positions 0 and 2.
        const auto position = static_cast<std::int64_t>(i);
        entries.push_back(PrivacyFolderInfo::recordRow(position, name, icon, PrivacyService::singleSize, date,
                                                       PrivacyFolderInfo::emptyFileURL(), key));

        const std::string expanded = replaceAll(name, "~/", home);
        const PropertyList* total = entry.get("DownloadEntryProgressTotalToLoad");
        const std::optional<std::int64_t> recordSize = total ? total->intValue() : std::nullopt;
        auto file = PrivacyFolderInfo::downloadedFile(expanded, recordSize);
        // The entry row is already added by now, so a download whose file has been moved or
        // deleted still shows up in the list.
        if (!file) continue;
        const URL& url = file->first;
        const std::int64_t size = file->second.fileSize.value_or(0);
        if (size <= 0) continue;
        fileTotal += size;
        files.push_back(PrivacyFolderInfo::fileRow(position, url.lastPathComponent(), icon, size,
                                                   file->second, url, key));
    }
    // Worked out before the rows are moved into manageData, because the size of the moved list
    // could no longer be relied on. Entries count a fixed singleSize each, whereas files count
    // their real size.
    const auto entryTotal = PrivacyService::singleSize * static_cast<std::int64_t>(entries.size());
    result[Kind::Download] =
        maker.manageData(Kind::Download, "Private_Download", entryTotal, std::move(entries));
    result[Kind::DownloadFile] =
        maker.manageData(Kind::DownloadFile, "Private_Download", fileTotal, std::move(files));
}

FolderInfo::NodeList cookies() {
    FolderInfo::NodeList rows;
    auto storage =
        HTTPCookieStorage::sharedCookieStorageForGroupContainerIdentifier(SafariStoreReader::cookieContainer);
    // A storage that gives no list is treated like one without cookies.
    const std::vector<HTTPCookie> list = storage.cookies().value_or(std::vector<HTTPCookie>{});
    const Date now = Date::now();
    for (const HTTPCookie& cookie : list) {
        // A cookie without an expiry shows the current time but gets an empty key, so the
        // displayed date cannot be mistaken for a stored one. Positions count up from 0, as the
        // row count is read before the new row is added.
        rows.push_back(PrivacyFolderInfo::recordRow(
            static_cast<std::int64_t>(rows.size()), cookie.domain, icon, PrivacyService::singleSize,
            cookie.expiresDate.value_or(now), PrivacyFolderInfo::emptyFileURL(),
            cookie.expiresDate ? cookie.expiresDate->description() : std::string()));
    }
    return rows;
}

// The folder Safari keeps its origins' storage in, links resolved.
std::string localStorageFolder() {
    const std::string tracker = PrivacyService::safariLocalStorePath();
    // Cuts the tracker's file name off, so "/a/b/t.db" gives "/a/b". A path with no slash, or with
    // only the leading one, names no usable folder and gives an empty string.
    const std::size_t slash = tracker.rfind('/');
    if (slash == std::string::npos || slash == 0) return "";
    return FileManager::defaultManager().resolvingSymlinksInPath(tracker.substr(0, slash)).value_or("");
}

// A trailing slash names a folder and not a file, so it is refused. The path must not be empty
// when back() is reached; inLocalStorage passes one that contains at least a slash.
bool isInside(const std::string& path, const std::string& folder) {
    return PathComponents::liesInside(path, folder) && path.back() != '/';
}

} // namespace

// Only the parent folder has its links resolved, and the last component is added back as it
// stands. A file reached through a linked folder is thus judged by where it really lies, while a
// link placed inside the folder is judged by its own place and not by its target.
bool SafariStoreReader::inLocalStorage(const std::string& onHost) {
    const std::size_t slash = onHost.rfind('/');
    if (onHost.empty() || slash == std::string::npos) return false;
    // For a path such as "/a" the parent is "/" and not the empty string that cutting at the slash
    // would leave.
    const std::string folder = FileManager::defaultManager()
                                   .resolvingSymlinksInPath(onHost.substr(0, slash == 0 ? 1 : slash))
                                   .value_or("");
    return !folder.empty() && isInside(folder + onHost.substr(slash), localStorageFolder());
}

PrivacyService::KindRows SafariStoreReader::read(const FolderInfo::Progress& progress) {
    PrivacyService::KindRows result;
    PrivacyFolderInfo::KindRowMaker maker;
    QueryResult visits, origins;
    // The inner join gives one row for each visit, so a page visited three times appears three
    // times, and a history item without visits does not appear.
    const bool history = PrivacyFolderInfo::getDBInfo(PrivacyService::safariHistoryPath(),
                                                      "select * from history_items inner join history_visits "
                                                      "on history_visits.history_item = history_items.id "
                                                      "order by id,visit_time desc;",
                                                      visits, progress);
    const bool tracker = PrivacyFolderInfo::getDBInfo(PrivacyService::safariLocalStorePath(),
                                                      "select * from origins;", origins, progress);
    if (history) {
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(visits, Kind::Visit, "url", "visit_time",
                                                                    1, icon, "id", "", "", epochOffset);
        result[Kind::Visit] = maker.manageData(Kind::Visit, "Private_Visit", total, std::move(rows));
    }
    const std::string downloadList = PrivacyService::safariDownloadPath();
    // With no download list, neither the entries nor the files get a place in the result, unlike a
    // list that is there but empty or unreadable.
    if (FileManager::defaultManager().fileExists(downloadList)) {
        report(progress, downloadList);
        downloads(result, maker, downloadList);
    }
    if (NSProcessInfo::isOperatingSystemAtLeast({10, 11, 0})) {
        report(progress, cookieProgressText);
        FolderInfo::NodeList rows = cookies();
        const auto total = PrivacyService::singleSize * static_cast<std::int64_t>(rows.size());
        result[Kind::Cookie] = maker.manageData(Kind::Cookie, "Private_Cookie", total, std::move(rows));
    } else {
        // The kind stays in the result on older systems, with no rows and a total of zero.
        result[Kind::Cookie] = maker.manageData(Kind::Cookie, "Private_Cookie", 0, {});
    }
    if (tracker) {
        auto [rows, total] = PrivacyFolderInfo::getCategoryInfoList(
            origins, Kind::DownloadFile, "path", "visit_time", 1, icon, "id", "path", "", epochOffset);
        // A file the tracker names elsewhere is the user's, never Safari's local storage.
        std::erase_if(rows, [&total](const std::shared_ptr<FolderInfo>& row) {
            // Placeholder rows for an unreadable store are kept, since dropping them would make
            // the store look empty. Each row taken out also lowers the total: rows of 100 and 200
            // bytes with the second outside the folder leave 100.
            if (PrivacyService::isUnreadableRecord(*row) || inLocalStorage(row->url.path())) return false;
            total -= row->size;
            return true;
        });
        // Closes the gaps the removal left: if the middle one of rows 0, 1 and 2 went, the last
        // becomes 1.
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i]->findex = static_cast<std::int64_t>(i);
        result[Kind::LocalStore] =
            maker.manageData(Kind::LocalStore, "Private_LocalStroge", total, std::move(rows));
    }
    result[Kind::Auto] = maker.manageData(Kind::Auto, "Private_AutoFill", 0, {});
    result[Kind::KeyWord] = maker.manageData(Kind::KeyWord, "Private_Keyword", 0, {});
    result[Kind::Login] = maker.manageData(Kind::Login, "Private_Login", 0, {});
    return result;
}
