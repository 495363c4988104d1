#pragma once
// The one gateway to SQLite databases: a single connection that opens one store, runs statements
// and queries on it and closes it again. The browser-store readers and cleaners use it one after
// another, never at the same time, so it holds no lock, and its connection is opened without the
// library's own lock.
//
// A store is never created by opening it: a missing file is a failed open, and so is a store or a
// companion file ("-wal", "-shm", "-journal") that is no regular file, which the library would
// wait on. Readers open their stores read-only. File names are taken as names only, never as
// "file:" URIs, so a path cannot carry open options. Every value that comes from a store or a row
// is bound as a parameter.
//
// A reader never maps a write-ahead store's shared index, which another program could cut short
// and so end this one with a signal: it builds the index in its own memory from the log, holding
// only the shared lock any reader holds (so the browser may run, and a connection that holds the
// store alone keeps the read out). Without the shared index the reader cannot tell which pages
// went together while the log changes, so a read during which the log changed is read again,
// from a new look at the log, and fails only when the log changed under each of a few reads.
//
// A store another connection holds (its browser runs) is waited for a second, as brief locks
// are; one found held that long is not waited for again by the reads after it, until
// forgetHeldStores() (the readers forget as each browser's read begins and ends): a browser
// holding one store holds it for every query of a scan.

#include "app/Privacy/QueryResult.hpp"
#include "platform/foundation/FileManager.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
class StoreHold;

class SQLiteUtil {
public:
    enum class Access { readWrite, readOnly };
    struct ExecResult {
        bool ok = false;
        // "" on success, "Error" otherwise.
        std::string message;
        // Rows the statement inserted, changed or deleted.
        std::int64_t changes = 0;
    };

    static SQLiteUtil& shareInstance();

    // Opens an existing database, closing the one held before. False when there is no such file or
    // it cannot be opened with the access asked for.
    bool openDB(const std::string& dbPath, Access access = Access::readWrite);
    // Closes the held database, whatever path is given. queryOrExec true waits for statements still
    // alive (none are, after the calls below); false is the plain close.
    bool closeDB(const std::string& dbPath, bool queryOrExec = true);
    // Without values, runs the text (one or more statements); with values, runs the one statement
    // with each value bound as text to its placeholders in order.
    ExecResult execSQL(const std::string& SQL, const std::vector<std::string>& values = {});
    // The rows of a select, with each value bound as text; no rows when it cannot be prepared, and
    // the rows read so far when a step fails, either way marked failed.
    QueryResult queryDBData(const std::string& querySQL, const std::vector<std::string>& values = {});

    bool isOpen() const { return db_ != nullptr; }

    // Whether the store and each of its companion files that is there are regular files.
    static bool isStoreFile(const std::string& dbPath);

    // How many times a select is run on a store whose log changes under each read.
    static constexpr int readsOfAChangingStore = 4;
    // Forgets which stores were found held, so that the next read of each waits for it again.
    void forgetHeldStores() { held_.clear(); }

    // Told after each row a query reads, with the number of rows read so far in this run of the
    // select; a test's way in between two reads. Empty for none.
    using RowRead = std::function<void(std::size_t rows)>;
    static void setRowRead(RowRead seen);
    // Told when a read begins to wait for a lock another connection holds, with the store's path;
    // a test's way to count the waits. Empty for none.
    using LockWait = std::function<void(const std::string& path)>;
    static void setLockWait(LockWait waiting);

private:
    SQLiteUtil();
    ~SQLiteUtil();
    // Opens the connection to path_, taking a new look at the log of a store read without the
    // shared index.
    bool connect(Access access, bool unshared);
    // One run of a select; raced_ tells whether the log changed under it.
    QueryResult readOnce(const std::string& querySQL, const std::vector<std::string>& values);
    // Whether the log of a write-ahead store read without the shared index is still the one the
    // read began with; true for any other store.
    bool logUnchanged() const;
    // The library's busy handler: waits for the lock unless the store was found held already.
    static int onBusy(void* self, int tries);
    // Keeps the open store as held when the last call on it gave up on a lock.
    void noteHeld();

    sqlite3* db_ = nullptr;
    std::string path_;
    Access access_ = Access::readWrite;
    // The stores found held by another connection for a whole wait, by path.
    std::set<std::string> held_;
    // Whether the log changed under the last run of a select.
    bool raced_ = false;
    // For a write-ahead store read without the shared index: its shared lock, held through the
    // library's own file access while it is read, and its log's first bytes and size as the read
    // began (none for no log).
    std::unique_ptr<StoreHold> hold_;
    FileManager::FileHead logAtOpen_;
    // A write-ahead store another connection holds alone: open, but never read.
    bool lockedOut_ = false;
};
