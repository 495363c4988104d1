#pragma once
// The browser-store readers of the Privacy module, as static operations: the shared query of one
// store, the builder that turns query rows into record rows, the Firefox profile look-up and the
// three browsers' readers. No object of the class is made; the rows are plain FolderInfo nodes.
//
// A record row stands for one browser record (a database row, a login, a download entry, a
// cookie) or one file: it carries the record's key in dbNumber, by which the cleaners find the
// record again, and for a file the file's URL. A kind row groups the record rows of one kind.

#include "app/FolderInfo.hpp"
#include "app/Privacy/PrivacyService.hpp"
#include "app/Privacy/QueryResult.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class PrivacyFolderInfo : public FolderInfo {
public:
    using FolderInfo::FolderInfo;
    using KindRows = PrivacyService::KindRows;
    using BowserList = PrivacyService::BowserList;

    // Opens the store read-only, reads the query's rows into object, posts progress(path, 0) to the
    // main queue and closes the store, removing the "-wal" (while empty) and "-shm" files the read
    // made beside it. False, with object untouched and nothing posted, when there is no store;
    // false too when the close fails. A store that is there but cannot be opened, one reached
    // through a link below its profile, or one that is no regular file (or has such a
    // companion) gives a failed read, which shows as a store that could not be read. Links on
    // the way to the profile are followed, as the browser follows them.
    static bool getDBInfo(const std::string& path, const std::string& sql, QueryResult& object,
                          const Progress& progress);

    // One record row per query row (for DownloadFile, per row whose regular file exists and may be
    // deleted; when a sizeColumn gives the record's size, per row whose file downloadedFile()
    // takes), in row order, and their total size. The time is the
    // column's number divided by timeUnit, less chromeTime, in seconds since 1970; a row without
    // one has noDate(). Rows of a select that failed give one row, PrivacyService::unreadableName.
    static std::pair<NodeList, std::int64_t>
    getCategoryInfoList(const QueryResult& catetory, BowserList cateType, const std::string& nameORPath,
                        const std::string& timeString, std::int64_t timeUnit, const std::string& icon,
                        const std::string& dbNumber1, const std::string& dbNumber2 = "",
                        const std::string& dbNumber3 = "", double chromeTime = 0.0,
                        const std::string& sizeColumn = "");

    // Each reader runs to its end on the caller's queue and reports each store it read to the main
    // queue; a store that cannot be read leaves its kinds out.
    static KindRows getChromeInfoList(const Progress& progress);
    static KindRows getFireFoxInfoList(const Progress& progress);
    static KindRows getSafariInfoList(const Progress& progress);

    // The folder of the current user's Firefox profile on this host, ending in "/": the profile
    // the browser uses (its install's default in installs.ini or profiles.ini, else the profile
    // profiles.ini marks Default=1), else the last folder (by name) of Firefox's profiles folder
    // whose name holds ".default"; "" when none.
    static std::string getFireFoxPath();

    // The bytes below a local-storage entry, hidden items left out; a plain file counts as itself.
    static std::int64_t itemSize(const URL& entry, const std::optional<URLResourceValues>& values);
    // Names downloaded-file rows by their file's name: they are the user's documents, and their
    // rows show the folder that holds each.
    static void nameByFile(NodeList& rows);
    // The date of a record that keeps no time (not a number; shown as none).
    static Date noDate();
    // The URL of a record row that names no file and no web address.
    static URL emptyFileURL();
    // The one record row of a kind whose store could not be read, PrivacyService::unreadableName.
    static NodeList unreadableRows(const std::string& icon);
    // That row for one store of a kind that has several (a local-storage folder that is a link).
    static std::shared_ptr<FolderInfo> unreadableRow(std::int64_t findex, const std::string& icon);
    // A record row as every reader makes it.
    static std::shared_ptr<FolderInfo> recordRow(std::int64_t findex, std::string name,
                                                 const std::string& icon, std::int64_t size, Date date,
                                                 URL url, std::string key);
    // A record row for an item on disk, dated and identified by the item's values read with
    // listingKeys(), so that a clean removes only the item the scan saw.
    static std::shared_ptr<FolderInfo> fileRow(std::int64_t findex, std::string name, const std::string& icon,
                                               std::int64_t size, const URLResourceValues& values, URL url,
                                               std::string key);
    // The row of a local-storage entry: a fileRow() with its values; without them (they could
    // not be read) dated now and of the size given, and with no identity, so no clean takes it.
    static std::shared_ptr<FolderInfo> storageRow(std::int64_t findex, std::string name,
                                                  const std::string& icon, std::int64_t size,
                                                  const std::optional<URLResourceValues>& values, URL url);
    // The path of a file a store names: a "file://" URL decoded, any other text taken as the path
    // it is, unchanged. "" unless that is an absolute path free of zero bytes.
    static std::string downloadPath(std::string_view text);
    // The file a download record names (a Mac path), with its values, when it may be offered: a
    // regular file this process may delete, its path free of ".." and, below the home folder, of
    // links and packages, and its size the record's. A record names any path its browser was
    // given or wrote; what else stands there now is the user's.
    static std::optional<std::pair<URL, URLResourceValues>>
    downloadedFile(const std::string& path, std::optional<std::int64_t> recordSize);
    // Whether a path on this host lies where a downloaded file may be offered and removed: below
    // the home folder, free of ".." and zero bytes, through no link and in no package (by name or
    // by the marks a bundle holds). Looks at the disk, so a clean asks again.
    static bool inDownloadPlace(const std::string& onHost);

    // Makes the kind rows of one reader, numbered in the order they are made.
    class KindRowMaker {
    public:
        std::shared_ptr<FolderInfo> manageData(BowserList kind, const std::string& icon, std::int64_t size,
                                               NodeList children);

    private:
        std::int64_t counter_ = -1;
    };
};
