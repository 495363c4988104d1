#pragma once
// What every browser's cleaner does the same way: it walks the kind rows of its Privacy category,
// erases a fully ticked kind row as a whole and then empties it in the module table, and takes a
// partly ticked one record by record, after which the handled record rows leave the table. The
// totals count only what the stores and the disk really gave up: a statement that failed or
// changed nothing, a file that could not be removed, count nothing. A ticked row leaves the table
// when its record is gone; a record still in its store (its erase failed, or which store row was
// its could not be told) stays, as does a kind erased whole that failed. A kind whose store could
// not be read (its one row says so) is neither erased nor changed in the table; in a kind of
// several stores (local storage), the row of one that could not be read stays and the others are
// taken record by record.
//
// The walk runs on the caller's queue (never the main queue); every read of the module table and
// every change of it is made on the main queue, and the walk waits for each.
//
// Besides what went, a cleaner counts what it could not take away: a record (or, for a kind erased
// whole, each of its records) whose store or file is still there and still holds it after the
// attempt. Something found already gone is neither erased nor a failure.

#include "app/FolderInfo.hpp"
#include "app/Privacy/PrivacyService.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

class PrivacyCleaner {
public:
    using Kind = PrivacyService::BowserList;
    struct Totals {
        std::int64_t bytes = 0;
        std::int64_t records = 0;
        // Records still there after their erase was tried; their rows stay in the table.
        std::int64_t failed = 0;
        Totals& operator+=(const Totals& other) {
            bytes += other.bytes;
            records += other.records;
            failed += other.failed;
            return *this;
        }
        static Totals failure(std::int64_t count = 1) { return {0, 0, count}; }
    };

    // The word the browser's application name holds ("Chrome", "Firefox", "Safari").
    explicit PrivacyCleaner(std::string browser) : browser_(std::move(browser)) {}
    virtual ~PrivacyCleaner() = default;

    // Cleans Privacy category ci and returns (bytes, records) erased; `failed`, when given, is
    // raised by the number of ticked records that could not be erased.
    std::pair<std::int64_t, std::int64_t> clean(std::int64_t ci, std::int64_t* failed = nullptr);

    // Whether the open database has the table.
    static bool hasTable(const std::string& table);

    // The items on disk to leave where they are, counted as not erased: those other cleans
    // running now take or keep (see RunningKeepers).
    void holdBack(std::set<const FolderInfo*> held) { held_ = std::move(held); }

protected:
    // Whether the profile the stores lie in is still the folder the scan read (see ProfileWay);
    // when it is not, nothing is erased and every ticked record stays. Always, by default.
    virtual bool readProfileStands() const { return true; }
    // The whole-kind erase of a fully ticked kind row.
    virtual Totals eraseKind(Kind kind, const FolderInfo::NodeList& records, std::int64_t size) = 0;
    // The database that holds a kind's records; "" for the kinds that are files or other stores.
    virtual std::string storeOf(Kind kind) const = 0;
    // The record pass of a partly ticked kind row: its store opened once, each ticked record
    // erased, and the store closed again. closeKind() tells whether the statements' changes were
    // kept; when they were not, what the statements counted is dropped and counted as failed.
    // By default the pass runs in one transaction on the kind's database.
    virtual void openKind(Kind kind);
    virtual Totals eraseRecord(Kind kind, const FolderInfo& record, bool& byStatement) = 0;
    virtual bool closeKind(Kind kind);
    // Whether the pass on the kind's database began; when it did not, a record of that database
    // fails while the store is there (a locked or damaged one) and is gone with it otherwise.
    bool began() const { return began_; }
    Totals notBegun(Kind kind) const;

    // What else a pass on the kind's database changes before it commits, so that nothing the
    // browser would bring back from or show for the erased records is left (false rolls the pass
    // back). By default nothing.
    virtual bool finishPass(Kind kind);
    // The keys of the kind's records in its store, read within the record pass: asked as it
    // begins and before it ends, so that a record that went with a ticked one (by a rule of the
    // store's own) counts and leaves the table as the ticked ones do. Nothing, by default, for a
    // kind whose records go one by one only.
    virtual std::optional<std::set<std::string>> keysInStore(Kind kind);

    // Shared steps of the browsers.
    // Runs, in one pass on the kind's database, one statement that empties a table and then
    // finishPass(); counts the kind row when the statement took at least one row away, and fails
    // its records when the store is there but could not be opened or the pass failed.
    Totals eraseTable(Kind kind, const std::string& statement, const FolderInfo::NodeList& records,
                      std::int64_t size);
    // The same with any erase run in the pass in place of the one statement: it gives the number
    // of rows it took away, nothing when it failed.
    Totals eraseInOnePass(Kind kind, const std::function<std::optional<std::int64_t>()>& erase,
                          const FolderInfo::NodeList& records, std::int64_t size);
    // Opens a store for a pass inside one transaction, with its declared keys enforced, so a pass
    // interrupted half-way leaves the store as it was; false when the store cannot be opened, is
    // locked, or is a link (what it leads to lies outside the browser's folders).
    static bool beginPass(const std::string& store);
    // Commits and closes; false when the changes could not be kept. Given false, rolls back.
    static bool endPass(bool began);

    // Runs one bound delete; counts one record when it took a row away.
    static Totals deleteRecord(const std::string& statement, const std::vector<std::string>& values);
    // Erases the one row of a table whose key columns read, joined by ",", as the key: every way of
    // cutting the key at its commas into that many parts is tried with bound values, and the row
    // is deleted only when exactly one row matches across them all. A key that more than one row
    // reads as, or a look-up that cannot run, leaves the record unresolved: failed, and so still listed.
    static Totals deleteByJoinedKey(const std::string& table, const std::vector<std::string>& columns,
                                    const std::string& key);
    // Removes a downloaded file: the one regular file the scan listed, while it still lies where a
    // download may be removed; never a folder or a link.
    Totals removeDownloadedFile(const FolderInfo& record) const;
    // Removes the item of a record row while it is still the one the scan listed (its identity):
    // a regular file, or with wholeFolders also a folder with everything in it. A row that no
    // listing made names nothing a clean may take, nor does a held one (see holdBack).
    std::error_code removeListed(const FolderInfo& record, bool wholeFolders) const;
    // Removes a local-storage item lying inside the folder (a folder with everything in it), and
    // its companion when one is named; counts once the item is gone and no companion is left.
    Totals removeStorageItem(const FolderInfo& record, const std::string& folder,
                             const std::string& companionSuffix) const;
    // Removes a storage item already known to lie in its browser's folder, a folder with
    // everything in it when wholeFolders, else only a regular file, and the companions named by
    // their suffixes; counts once the item is gone and no companion is left.
    Totals removeStoredItem(const FolderInfo& record, const std::vector<std::string>& companionSuffixes,
                            bool wholeFolders) const;
    // Each record of a kind erased whole that is a file, through the record erase.
    Totals eraseEach(Kind kind, const FolderInfo::NodeList& records);
    // Whether something (a file, a folder, a link) is at the path.
    static bool present(const std::string& path);

private:
    std::string browser_;
    std::set<const FolderInfo*> held_;
    bool began_ = false;
    // The records of the kind being erased whole whose erase failed.
    std::vector<const FolderInfo*> stayed_;
};
