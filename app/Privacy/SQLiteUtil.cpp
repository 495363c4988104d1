#include "app/Privacy/SQLiteUtil.hpp"

#include <cstring>
#include <sqlite3.h>

namespace {

// How long a statement waits for a lock another process holds (the browser itself, say).
constexpr int busyTimeoutMs = 1000;
// A page cache large enough for a browser's history join, which would otherwise read the same pages
// many times over. Not a memory map: a store cut short by another program while it is read must
// give an error, never a signal.
constexpr const char* cacheStore = "PRAGMA cache_size=-65536";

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

SQLiteUtil::SQLiteUtil() {
    // Before the library's first use: URI file names off for every connection of the process.
    sqlite3_config(SQLITE_CONFIG_URI, 0);
}

SQLiteUtil& SQLiteUtil::shareInstance() {
    static SQLiteUtil instance;
    return instance;
}

bool SQLiteUtil::openDB(const std::string& dbPath, Access access) {
    if (db_) closeDB(dbPath);
    // Without the library's own lock on the connection: one thread at a time uses it (see the
    // header), and that lock was taken and given back for every value a scan reads.
    const int flags =
        (access == Access::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(plainFileName(dbPath).c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    // A reader maps the store: a scan's joins come back to the same pages over and over, and
    // through the library's small page cache each of those visits is a read from the file.
    if (access == Access::readOnly) sqlite3_exec(handle, cacheStore, nullptr, nullptr, nullptr);
    db_ = handle;
    return true;
}

bool SQLiteUtil::closeDB(const std::string&, bool queryOrExec) {
    if (!db_) return false;
    int rc = queryOrExec ? sqlite3_close_v2(db_) : sqlite3_close(db_);
    if (rc != SQLITE_OK) return false;
    db_ = nullptr;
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
    QueryResult none;
    none.setFailed();
    if (querySQL.empty()) return none;
    Statement stmt;
    if (!prepare(db_, querySQL, values, stmt)) return none;
    const int n = sqlite3_column_count(stmt.handle);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(stmt.handle, i);
        names.emplace_back(name ? name : "");
    }
    QueryResult rows(std::move(names));
    int rc;
    while ((rc = sqlite3_step(stmt.handle)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i)
            appendValue(stmt.handle, i, rows);
    }
    if (rc != SQLITE_DONE) rows.setFailed();
    return rows;
}
