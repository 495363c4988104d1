#pragma once
// What every browser's cleaner does the same way: it walks the kind rows of its Privacy category,
// erases a fully ticked kind row as a whole and then empties it in the module table, and takes a
// partly ticked one record by record, after which the handled record rows leave the table. The
// totals count only what the stores and the disk really gave up: a statement that failed or
// changed nothing, a file that could not be removed, count nothing; the ticked rows leave the
// table either way.
//
// The walk runs on the caller's queue (never the main queue); every read of the module table and
// every change of it is made on the main queue, and the walk waits for each.

#include "app/FolderInfo.hpp"
#include "app/PrivacyService.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PrivacyCleaner {
public:
    using Kind = PrivacyService::BowserList;
    struct Totals {
        std::int64_t bytes = 0;
        std::int64_t records = 0;
        Totals& operator+=(const Totals& other) {
            bytes += other.bytes;
            records += other.records;
            return *this;
        }
    };

    virtual ~PrivacyCleaner() = default;

    // Cleans Privacy category ci and returns (bytes, records) erased.
    std::pair<std::int64_t, std::int64_t> clean(std::int64_t ci);

protected:
    // The whole-kind erase of a fully ticked kind row.
    virtual Totals eraseKind(Kind kind, const FolderInfo::NodeList& records, std::int64_t size) = 0;
    // The record pass of a partly ticked kind row: its store opened once, each ticked record
    // erased, and the store closed again. closeKind() tells whether the statements' changes were
    // kept; when they were not, what the statements counted is dropped.
    virtual void openKind(Kind kind) = 0;
    virtual Totals eraseRecord(Kind kind, const FolderInfo& record, bool& byStatement) = 0;
    virtual bool closeKind(Kind kind) = 0;

    // Shared steps of the browsers.
    // Opens a store, runs one statement that empties a table and closes it again; counts the
    // kind row when the statement took at least one row away.
    static Totals eraseTable(const std::string& store, const std::string& statement,
                             const FolderInfo::NodeList& records, std::int64_t size);
    // Opens a store for a record pass inside one transaction, so a pass interrupted half-way
    // leaves the store as it was; false when the store cannot be opened or is locked.
    static bool beginPass(const std::string& store);
    // Commits and closes; false when the changes could not be kept.
    static bool endPass(bool began);
    // Runs one bound delete; counts one record when it took a row away.
    static Totals deleteRecord(const std::string& statement, const std::vector<std::string>& values);
    // Erases the one row of a table whose key columns read, joined by ",", as the key: every way of
    // cutting the key at its commas into that many parts is tried with bound values, and the row
    // is deleted only when exactly one row matches across them all.
    static Totals deleteByJoinedKey(const std::string& table, const std::vector<std::string>& columns,
                                    const std::string& key);
    // Removes a downloaded file: the one regular file, never a folder or a link.
    static Totals removeDownloadedFile(const FolderInfo& record);
    // Removes a local-storage item lying inside the folder (a folder with everything in it), and
    // its companion when one is named; counts once the item is gone and no companion is left.
    static Totals removeStorageItem(const FolderInfo& record, const std::string& folder,
                                    const std::string& companionSuffix);
};
