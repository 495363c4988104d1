#pragma once
// The one gateway to SQLite databases: a single connection that opens one store, runs statements
// and queries on it and closes it again. The browser-store readers and cleaners use it one after
// another, never at the same time, so it holds no lock, and its connection is opened without the
// library's own lock.
//
// A store is never created by opening it: a missing file is a failed open. Readers open their
// stores read-only. File names are taken as names only, never as "file:" URIs, so a path cannot
// carry open options. Every value that comes from a store or a row is bound as a parameter.

#include "app/Privacy/QueryResult.hpp"

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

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

private:
    SQLiteUtil();
    sqlite3* db_ = nullptr;
};
