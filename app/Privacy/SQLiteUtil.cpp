#include "app/Privacy/SQLiteUtil.hpp"

#include <array>
#include <cstring>
#include <memory>
#include <sqlite3.h>

namespace {

// How long a statement waits for a lock another process holds (the browser itself, say).
constexpr int busyTimeoutMs = 1000;
// A page cache large enough for a browser's history join, which would otherwise read the same pages
// many times over. Not a memory map: a store cut short by another program while it is read must
// give an error, never a signal.
constexpr const char* cacheStore = "PRAGMA cache_size=-65536";

// The header's first bytes, which say whether the store keeps a write-ahead log (its read and
// write versions are then 2), and the log's own header, which changes with every new round of it.
constexpr std::size_t storeHeader = 20;
constexpr std::size_t logHeader = 32;
// The files the library opens beside a store.
constexpr std::array<const char*, 3> companions = {"-wal", "-shm", "-journal"};
// The library's file access that takes no lock and has no shared index: with the exclusive mode
// set before the first read, the index of a write-ahead store is built in this process's memory.
constexpr const char* unsharedAccess = "unix-none";

SQLiteUtil::RowRead rowRead;
SQLiteUtil::LockWait lockWait;

// The sleep before the next try for a lock another connection holds, after `tries` of them:
// short ones first, since most locks are let go soon.
int sleepAfter(int tries) {
    constexpr std::array<int, 6> first = {1, 2, 5, 10, 20, 50};
    return tries < static_cast<int>(first.size()) ? first[static_cast<std::size_t>(tries)] : 100;
}

// Waits once more for the lock on the store, unless busyTimeoutMs have gone in waits already.
bool waitForLock(const std::string& path, int tries) {
    int waited = 0;
    for (int i = 0; i < tries; ++i)
        waited += sleepAfter(i);
    if (waited >= busyTimeoutMs) return false;
    if (tries == 0 && lockWait) lockWait(path);
    sqlite3_sleep(sleepAfter(tries));
    return true;
}

// The log of a write-ahead store as it stands; an empty one for none, which the read may leave.
FileManager::FileHead logOf(const std::string& store) {
    return FileManager::defaultManager()
        .headOfRegularFile(store + "-wal", logHeader)
        .value_or(FileManager::FileHead{});
}

// A relative name that reads like a URI ("file:...") is named from the current folder, so the
// library takes it for a plain file name even where URIs were switched on at build time.
std::string plainFileName(const std::string& path) {
    if (!path.empty() && path.front() != '/') return "./" + path;
    return path;
}

std::string_view upToZero(const char* bytes, std::size_t size) {
    const void* zero = std::memchr(bytes, 0, size);
    return std::string_view(bytes,
                            zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : size);
}

struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

bool prepare(sqlite3* db, const std::string& sql, const std::vector<std::string>& values, Statement& stmt) {
    if (!db || sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt.handle, nullptr) != SQLITE_OK || !stmt.handle)
        return false;
    if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(stmt.handle)) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (sqlite3_bind_text(stmt.handle, static_cast<int>(i + 1), values[i].data(),
                              static_cast<int>(values[i].size()), SQLITE_TRANSIENT) != SQLITE_OK)
            return false;
    }
    return true;
}

// One value of the current row. An integer is read as the number it is and written out here:
// asking the library for its text would have it write one and keep it beside the value.
void appendValue(sqlite3_stmt* stmt, int column, QueryResult& rows) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        rows.append({});
        return;
    case SQLITE_INTEGER:
        rows.appendInteger(sqlite3_column_int64(stmt, column));
        return;
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
        rows.append(bytes ? upToZero(bytes, size) : std::string_view());
        return;
    }
    default: {
        // Texts, and reals as the library writes them.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
        rows.append(text ? upToZero(text, size) : std::string_view());
        return;
    }
    }
}

} // namespace

// A store's main file opened through the library's own file access, as any reader opens it: its
// header is read there, and its shared lock is held while the store is read without the shared
// index, so a connection that holds the store alone keeps the read out as it would any reader.
// Through the library's access, closing it never gives up the locks another connection of this
// process holds on the file.
class StoreHold {
public:
    static std::unique_ptr<StoreHold> open(const std::string& path) {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs) return nullptr;
        auto hold = std::unique_ptr<StoreHold>(new StoreHold());
        // A name as the library hands it over: its full path, followed by an empty list of options.
        // A store reached through a link (a folder its user keeps elsewhere) comes back marked so,
        // with the links on its way followed, as the library itself opens it.
        std::string full(static_cast<std::size_t>(vfs->mxPathname) + 1, '\0');
        const int named = vfs->xFullPathname(vfs, path.c_str(), vfs->mxPathname + 1, full.data());
        if (named != SQLITE_OK && named != SQLITE_OK_SYMLINK) return nullptr;
        full.resize(std::strlen(full.c_str()));
        hold->name_ = full + std::string(4, '\0');
        hold->file_ = static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile));
        if (!hold->file_) return nullptr;
        std::memset(hold->file_, 0, static_cast<std::size_t>(vfs->szOsFile));
        int flags = 0;
        if (vfs->xOpen(vfs, hold->name_.c_str(), hold->file_, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB,
                       &flags) != SQLITE_OK)
            return nullptr;
        char header[storeHeader] = {};
        const int rc = hold->file_->pMethods->xRead(hold->file_, header, storeHeader, 0);
        if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return nullptr;
        hold->writeAhead_ = header[18] == 2 || header[19] == 2;
        return hold;
    }
    ~StoreHold() {
        if (file_ && file_->pMethods) {
            if (shared_) file_->pMethods->xUnlock(file_, SQLITE_LOCK_NONE);
            file_->pMethods->xClose(file_);
        }
        sqlite3_free(file_);
    }
    StoreHold(const StoreHold&) = delete;
    StoreHold& operator=(const StoreHold&) = delete;

    bool writeAhead() const { return writeAhead_; }
    // Takes the shared lock, waiting as the library's busy wait would (or, without wait, trying
    // once); false when it stays held.
    bool share(const std::string& path, bool wait) {
        for (int tries = 0;; ++tries) {
            const int rc = file_->pMethods->xLock(file_, SQLITE_LOCK_SHARED);
            if (rc == SQLITE_OK) return shared_ = true;
            if (rc != SQLITE_BUSY || !wait || !waitForLock(path, tries)) return false;
        }
    }

private:
    StoreHold() = default;
    std::string name_;
    sqlite3_file* file_ = nullptr;
    bool writeAhead_ = false;
    bool shared_ = false;
};

SQLiteUtil::SQLiteUtil() {
    // Before the library's first use: URI file names off for every connection of the process.
    sqlite3_config(SQLITE_CONFIG_URI, 0);
}

SQLiteUtil& SQLiteUtil::shareInstance() {
    static SQLiteUtil instance;
    return instance;
}

SQLiteUtil::~SQLiteUtil() = default;

bool SQLiteUtil::isStoreFile(const std::string& dbPath) {
    const FileManager& files = FileManager::defaultManager();
    if (!files.isRegularFile(dbPath)) return false;
    for (const char* suffix : companions) {
        const std::string companion = dbPath + suffix;
        if (files.itemExists(companion) && !files.isRegularFile(companion)) return false;
    }
    return true;
}

void SQLiteUtil::setRowRead(RowRead seen) {
    rowRead = std::move(seen);
}

void SQLiteUtil::setLockWait(LockWait waiting) {
    lockWait = std::move(waiting);
}

int SQLiteUtil::onBusy(void* self, int tries) {
    const auto& sqlite = *static_cast<const SQLiteUtil*>(self);
    if (sqlite.access_ == Access::readOnly && sqlite.held_.count(sqlite.path_)) return 0;
    return waitForLock(sqlite.path_, tries) ? 1 : 0;
}

bool SQLiteUtil::openDB(const std::string& dbPath, Access access) {
    if (db_ || lockedOut_) closeDB(dbPath);
    if (!isStoreFile(dbPath)) return false;
    std::unique_ptr<StoreHold> hold = StoreHold::open(plainFileName(dbPath));
    if (!hold) return false;
    // Only a write-ahead store has a shared index; any other keeps the usual locks, under which a
    // reader waits out a browser's write.
    const bool unshared = access == Access::readOnly && hold->writeAhead();
    if (!unshared) {
        hold.reset();
    } else if (!hold->share(dbPath, !held_.count(dbPath))) {
        // Held alone by another connection: open, and every read of it fails.
        held_.insert(dbPath);
        lockedOut_ = true;
        return true;
    }
    path_ = dbPath;
    access_ = access;
    hold_ = std::move(hold);
    if (connect(access, unshared)) return true;
    path_.clear();
    hold_.reset();
    return false;
}

bool SQLiteUtil::connect(Access access, bool unshared) {
    // Without the library's own lock on the connection: one thread at a time uses it (see the
    // header), and that lock was taken and given back for every value a scan reads.
    const int flags =
        (access == Access::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    logAtOpen_ = unshared ? logOf(path_) : FileManager::FileHead{};
    sqlite3* handle = nullptr;
    int rc =
        sqlite3_open_v2(plainFileName(path_).c_str(), &handle, flags, unshared ? unsharedAccess : nullptr);
    // Before the first read, so that the shared index is never mapped: the reader builds its own.
    if (rc == SQLITE_OK && unshared) {
        sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        rc = sqlite3_exec(handle, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    sqlite3_busy_handler(handle, &SQLiteUtil::onBusy, this);
    db_ = handle;
    // A reader keeps more pages: a scan's joins come back to the same pages over and over, and
    // through the library's small page cache each of those visits is a read from the file. The
    // setting reads the store's schema, so it is the first to wait for a store held.
    if (access == Access::readOnly &&
        sqlite3_exec(handle, cacheStore, nullptr, nullptr, nullptr) != SQLITE_OK)
        noteHeld();
    return true;
}

bool SQLiteUtil::logUnchanged() const {
    return !hold_ || logOf(path_) == logAtOpen_;
}

bool SQLiteUtil::closeDB(const std::string&, bool queryOrExec) {
    if (db_) {
        if ((queryOrExec ? sqlite3_close_v2(db_) : sqlite3_close(db_)) != SQLITE_OK) return false;
    } else if (!lockedOut_ && !hold_) {
        return false;
    }
    db_ = nullptr;
    path_.clear();
    hold_.reset();
    logAtOpen_ = {};
    lockedOut_ = false;
    return true;
}

SQLiteUtil::ExecResult SQLiteUtil::execSQL(const std::string& SQL, const std::vector<std::string>& values) {
    ExecResult failed{false, "Error", 0};
    if (!db_) return failed;
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    if (values.empty()) {
        if (sqlite3_exec(db_, SQL.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return failed;
    } else {
        Statement stmt;
        if (!prepare(db_, SQL, values, stmt)) return failed;
        int rc;
        while ((rc = sqlite3_step(stmt.handle)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) return failed;
    }
    return ExecResult{true, "", sqlite3_total_changes64(db_) - before};
}

QueryResult SQLiteUtil::queryDBData(const std::string& querySQL, const std::vector<std::string>& values) {
    for (int read = 1;; ++read) {
        QueryResult rows = readOnce(querySQL, values);
        if (!raced_ || read == readsOfAChangingStore) return rows;
        // Read again through a connection that looks at the log anew; the store's shared lock
        // stays held meanwhile.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        if (!connect(access_, true)) return rows;
    }
}

QueryResult SQLiteUtil::readOnce(const std::string& querySQL, const std::vector<std::string>& values) {
    raced_ = false;
    QueryResult none;
    none.setFailed();
    if (querySQL.empty()) return none;
    Statement stmt;
    if (!prepare(db_, querySQL, values, stmt)) {
        noteHeld();
        raced_ = !logUnchanged();
        return none;
    }
    const int n = sqlite3_column_count(stmt.handle);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(stmt.handle, i);
        names.emplace_back(name ? name : "");
    }
    QueryResult rows(std::move(names));
    int rc;
    std::size_t read = 0;
    while ((rc = sqlite3_step(stmt.handle)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i)
            appendValue(stmt.handle, i, rows);
        if (rowRead) rowRead(++read);
    }
    raced_ = !logUnchanged();
    if (rc != SQLITE_DONE) noteHeld();
    if (rc != SQLITE_DONE || raced_) rows.setFailed();
    return rows;
}

void SQLiteUtil::noteHeld() {
    if (db_ && (sqlite3_errcode(db_) & 0xff) == SQLITE_BUSY) held_.insert(path_);
}
