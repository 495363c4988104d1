#include "app/Privacy/SQLiteUtil.hpp"

#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using browserstores::Db;

namespace {

class SQLiteUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = root.path() / "store.db";
        Db db(store, true);
        db.exec("CREATE TABLE a(id INTEGER PRIMARY KEY, url TEXT, note TEXT, big INTEGER, data BLOB);"
                "CREATE TABLE b(id INTEGER PRIMARY KEY, a_id INTEGER, name TEXT);"
                "INSERT INTO a VALUES (1, 'https://x', NULL, 13300000000000123, X'41420043');"
                "INSERT INTO a VALUES (2, 'https://y', 'n', 7, NULL);"
                "INSERT INTO b VALUES (10, 1, 'first'), (11, 2, 'x''; DROP TABLE a; --'), (12, 2, 'x');");
    }
    void TearDown() override { sqlite.closeDB(""); }

    TempRoot root;
    fs::path store;
    SQLiteUtil& sqlite = SQLiteUtil::shareInstance();
};

TEST_F(SQLiteUtilTest, AMissingStoreFailsToOpenAndIsNotCreated) {
    for (auto access : {SQLiteUtil::Access::readOnly, SQLiteUtil::Access::readWrite}) {
        EXPECT_FALSE(sqlite.openDB((root.path() / "History").string(), access));
        EXPECT_FALSE(sqlite.openDB((root.path() / "no-folder" / "History").string(), access));
    }
    EXPECT_FALSE(fs::exists(root.path() / "History"));
    EXPECT_FALSE(sqlite.isOpen());
}

TEST_F(SQLiteUtilTest, QueryRowsHoldEveryValueAsText) {
    ASSERT_TRUE(sqlite.openDB(store.string(), SQLiteUtil::Access::readOnly));
    QueryResult rows = sqlite.queryDBData("select * from a order by id;");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.text(0, "note"), "");                 // NULL
    EXPECT_EQ(rows.text(0, "big"), "13300000000000123"); // all 17 digits
    EXPECT_EQ(rows.text(0, "data"), "AB");               // a blob up to its first zero byte
    EXPECT_EQ(rows.text(1, "note"), "n");
    EXPECT_FALSE(rows.text(0, "missing").has_value());

    // A join that repeats a name keeps the later column.
    QueryResult joined = sqlite.queryDBData("select * from a inner join b on b.a_id = a.id order by b.id;");
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_EQ(joined.text(0, "id"), "10");
    EXPECT_EQ(joined.text(2, "id"), "12");

    EXPECT_TRUE(sqlite.queryDBData("").empty());
    EXPECT_TRUE(sqlite.queryDBData("select * from nothing_here;").empty());
    EXPECT_TRUE(sqlite.closeDB("another store's path"));
    EXPECT_FALSE(sqlite.isOpen());
}

TEST_F(SQLiteUtilTest, EachKindOfValueReadsAsTheLibraryWritesItsText) {
    {
        Db db(store);
        db.exec("CREATE TABLE v(x);"
                "INSERT INTO v VALUES (0), (-1), (9223372036854775807), (-9223372036854775808),"
                " (13300000000000123), (1.5), (0.1), (2.0), (-0.0), (1e100), (123456789012345678.0),"
                " (''), ('text'), ('A' || char(0) || 'B'), (X''), (X'414200'), (NULL);");
    }
    ASSERT_TRUE(sqlite.openDB(store.string(), SQLiteUtil::Access::readOnly));
    QueryResult rows =
        sqlite.queryDBData("select x, cast(x as text) as t, typeof(x) as k from v order by rowid;");
    ASSERT_EQ(rows.size(), 17u);
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows.text(r, "x"), rows.text(r, "t")) << "row " << r << ", " << *rows.text(r, "k");
    EXPECT_EQ(rows.text(3, "x"), "-9223372036854775808");
    EXPECT_EQ(rows.text(7, "x"), "2.0");
    EXPECT_EQ(rows.text(13, "x"), "A");  // a text up to its first zero byte
    EXPECT_EQ(rows.text(15, "x"), "AB"); // a blob likewise
    EXPECT_EQ(rows.text(16, "x"), "");
}

TEST_F(SQLiteUtilTest, ALargeSelectReadsEveryRow) {
    {
        Db db(store);
        db.exec(
            "CREATE TABLE big(id INTEGER PRIMARY KEY, url TEXT, n INTEGER, note TEXT);"
            "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 40000)"
            " INSERT INTO big SELECT k, 'https://site.example/page/' || k || '?' || hex(randomblob(k % 50)),"
            " k * 1000003, CASE WHEN k % 9 = 0 THEN NULL ELSE printf('%.*c', k % 300, 'n') END FROM i;");
    }
    Db db(store);
    const std::vector<std::string> urls = db.column("select url from big order by id");
    const std::vector<std::string> notes = db.column("select note from big order by id");
    ASSERT_TRUE(sqlite.openDB(store.string(), SQLiteUtil::Access::readOnly));
    QueryResult rows = sqlite.queryDBData("select * from big order by id;");
    ASSERT_FALSE(rows.failed());
    ASSERT_EQ(rows.size(), 40000u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(rows.text(r, "id"), std::to_string(r + 1));
        ASSERT_EQ(rows.text(r, "url"), urls[r]) << r;
        ASSERT_EQ(rows.text(r, "n"), std::to_string(static_cast<std::int64_t>(r + 1) * 1000003)) << r;
        ASSERT_EQ(rows.text(r, "note"), notes[r]) << r;
    }
}

TEST_F(SQLiteUtilTest, StatementsReportSuccessAndTheRowsTheyChanged) {
    ASSERT_TRUE(sqlite.openDB(store.string()));
    SQLiteUtil::ExecResult missing = sqlite.execSQL("delete from nothing_here;");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, "Error");

    SQLiteUtil::ExecResult none = sqlite.execSQL("delete from b where name = ?", {"nobody"});
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.message, "");
    EXPECT_EQ(none.changes, 0);

    // A bound value is the plain text it holds, quotes and semicolons included.
    SQLiteUtil::ExecResult hostile = sqlite.execSQL("delete from b where name = ?", {"x'; DROP TABLE a; --"});
    EXPECT_TRUE(hostile.ok);
    EXPECT_EQ(hostile.changes, 1);
    // A statement whose placeholders do not match its values is refused, not run.
    EXPECT_FALSE(sqlite.execSQL("delete from b where name = ? or name = ?", {"x"}).ok);
    EXPECT_TRUE(sqlite.closeDB(store.string(), false));
    EXPECT_FALSE(sqlite.execSQL("delete from b;").ok) << "a closed store takes no statements";

    Db db(store);
    EXPECT_EQ(db.column("select name from b order by id"), (std::vector<std::string>{"first", "x"}));
    EXPECT_EQ(db.count("a"), 2);
}

TEST_F(SQLiteUtilTest, AReadOnlyOpenChangesNothing) {
    ASSERT_TRUE(sqlite.openDB(store.string(), SQLiteUtil::Access::readOnly));
    EXPECT_FALSE(sqlite.execSQL("delete from a;").ok);
    EXPECT_FALSE(sqlite.execSQL("delete from b where id = ?", {"10"}).ok);
    sqlite.closeDB("");
    EXPECT_EQ(Db(store).count("a"), 2);
    EXPECT_EQ(Db(store).count("b"), 3);
}

TEST_F(SQLiteUtilTest, FileNamesAreNeverTakenAsURIs) {
    const fs::path here = fs::current_path();
    fs::current_path(root.path());
    const std::vector<std::string> uris = {
        "file:store.db?mode=ro",
        "file:store.db",
        "file://" + store.string() + "?immutable=1",
    };
    for (const auto& uri : uris)
        EXPECT_FALSE(sqlite.openDB(uri)) << uri;
    fs::current_path(here);
}

// Writes a write-ahead store as a browser does, in a process of its own: the rows stay in the log,
// never folded into the store. With holding, the process keeps the store open afterwards and
// answers the test: 'w' writes one more row, 'q' checks the store whole and ends; without, it
// ends at once, leaving its log and shared index behind as a browser killed would.
class Browser {
public:
    static constexpr int rows = 3000;

    Browser(const fs::path& store, bool holding) {
        int toChild[2], toTest[2];
        if (::pipe(toChild) != 0 || ::pipe(toTest) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(toTest[0]);
            ::_exit(run(store, holding, toChild[0], toTest[1]));
        }
        ::close(toChild[0]);
        ::close(toTest[1]);
        commands_ = toChild[1];
        answers_ = toTest[0];
        answer();
        if (!holding) ended_ = wait();
    }
    ~Browser() {
        if (pid_ > 0 && !ended_) {
            ask('q');
            wait();
        }
        ::close(commands_);
        ::close(answers_);
    }
    // Sends a command and waits for its answer: 'y' when it went well.
    char ask(char command) {
        if (::write(commands_, &command, 1) != 1) return 'n';
        return answer();
    }
    // Ends the process once it has checked the store: true when the store was whole and every
    // write of it went through.
    bool end() {
        const bool fine = ask('q') == 'y';
        ended_ = true;
        return wait() && fine;
    }

private:
    static int run(const fs::path& store, bool holding, int commands, int answers) {
        sqlite3* db = nullptr;
        if (sqlite3_open(store.c_str(), &db) != SQLITE_OK) return 1;
        const auto exec = [db](const char* sql) {
            return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        };
        bool fine = exec("PRAGMA journal_mode=WAL") && exec("PRAGMA wal_autocheckpoint=0") &&
                    exec("CREATE TABLE IF NOT EXISTS visit(id INTEGER PRIMARY KEY, url TEXT)") &&
                    exec("WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 3000) "
                         "INSERT INTO visit SELECT k, 'https://site.example/' || hex(randomblob(60)) FROM i");
        char reply = fine ? 'y' : 'n';
        if (::write(answers, &reply, 1) != 1 || !holding) return fine ? 0 : 1;
        char command = 0;
        while (::read(commands, &command, 1) == 1) {
            if (command == 'w') {
                fine = exec("INSERT INTO visit(url) VALUES ('https://later.example/')") && fine;
            } else {
                sqlite3_stmt* check = nullptr;
                fine = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
                       sqlite3_step(check) == SQLITE_ROW &&
                       std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok" &&
                       fine;
                sqlite3_finalize(check);
            }
            reply = fine ? 'y' : 'n';
            if (::write(answers, &reply, 1) != 1 || command == 'q') break;
        }
        sqlite3_close(db);
        return fine ? 0 : 1;
    }
    char answer() const {
        char reply = 'n';
        return ::read(answers_, &reply, 1) == 1 ? reply : 'n';
    }
    bool wait() const {
        int status = 0;
        return ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
    bool ended_ = false;
};

// Cuts a file to nothing from another process, as a program beside the reader would.
void cutInAnotherProcess(const fs::path& file) {
    const pid_t cutter = ::fork();
    if (cutter == 0) ::_exit(::truncate(file.c_str(), 0) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(cutter, &status, 0);
}

TEST_F(SQLiteUtilTest, AWriteAheadStoreWhoseSharedIndexIsCutWhileItIsReadNeverEndsTheProgram) {
    const fs::path places = root.path() / "places.sqlite";
    Browser(places, false);
    ASSERT_GT(fs::file_size(places.string() + "-wal"), 0u) << "the rows are in the log";
    ASSERT_TRUE(fs::exists(places.string() + "-shm"));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The reader in a process of its own, which a signal would end: it exits 0 when it read every
    // row or said the store could not be read.
    EXPECT_EXIT(
        {
            SQLiteUtil::setRowRead([&places](std::size_t read) {
                if (read == 1) cutInAnotherProcess(places.string() + "-shm");
            });
            SQLiteUtil& reader = SQLiteUtil::shareInstance();
            if (!reader.openDB(places.string(), SQLiteUtil::Access::readOnly)) std::exit(0);
            const QueryResult rows = reader.queryDBData("select * from visit order by id;");
            std::exit(rows.failed() || rows.size() == static_cast<std::size_t>(Browser::rows) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SQLiteUtilTest, AWriteAheadStoreItsBrowserHoldsIsReadWithoutAWriteOrALock) {
    const fs::path places = root.path() / "places.sqlite";
    Browser browser(places, true);
    const auto files = [&] { return browserstores::contents(root.path()); };
    const auto before = files();
    ASSERT_TRUE(sqlite.openDB(places.string(), SQLiteUtil::Access::readOnly));
    const QueryResult rows = sqlite.queryDBData("select * from visit order by id;");
    EXPECT_FALSE(rows.failed());
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(Browser::rows)) << "the rows still in the log are read";
    EXPECT_TRUE(sqlite.closeDB(""));
    EXPECT_TRUE(files() == before) << "neither the store, its log nor its index is written";

    // The browser writes while the reader is between two rows of every read: it is not held off,
    // and the reads, which can no longer tell which pages went together, say so after a few.
    int runs = 0;
    bool written = true;
    SQLiteUtil::setRowRead([&](std::size_t read) {
        if (read != 1) return;
        ++runs;
        written = browser.ask('w') == 'y' && written;
    });
    ASSERT_TRUE(sqlite.openDB(places.string(), SQLiteUtil::Access::readOnly));
    EXPECT_TRUE(sqlite.queryDBData("select * from visit order by id;").failed());
    SQLiteUtil::setRowRead({});
    EXPECT_TRUE(sqlite.closeDB(""));
    EXPECT_EQ(runs, SQLiteUtil::readsOfAChangingStore);
    EXPECT_TRUE(written);
    EXPECT_TRUE(browser.end()) << "the browser's store is whole and took every write";
    EXPECT_EQ(Db(places).count("visit"), Browser::rows + runs);
}

// A browser that writes now and then (a commit, a checkpoint) changes the log under a read
// rarely twice running: the read is run again on what the log holds then.
TEST_F(SQLiteUtilTest, AReadUnderWhichTheLogChangedIsReadAgain) {
    const fs::path places = root.path() / "places.sqlite";
    Browser browser(places, true);
    for (int busyReads : {1, SQLiteUtil::readsOfAChangingStore - 1}) {
        int runs = 0;
        SQLiteUtil::setRowRead([&](std::size_t read) {
            if (read == 1 && ++runs <= busyReads) browser.ask('w');
        });
        ASSERT_TRUE(sqlite.openDB(places.string(), SQLiteUtil::Access::readOnly));
        const QueryResult rows = sqlite.queryDBData("select * from visit order by id;");
        SQLiteUtil::setRowRead({});
        EXPECT_TRUE(sqlite.closeDB(""));
        EXPECT_FALSE(rows.failed()) << busyReads;
        EXPECT_EQ(runs, busyReads + 1);
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(Db(places).count("visit"))) << busyReads;
    }
    EXPECT_TRUE(browser.end());
}

// A store its user keeps in a folder elsewhere, behind a link, is opened as the browser opens it.
TEST_F(SQLiteUtilTest, AStoreInAFolderReachedThroughALinkOpens) {
    const fs::path real = root.path() / "Other disk" / "Profile";
    fs::create_directories(real);
    fs::rename(store, real / "store.db");
    Browser(real / "places.sqlite", false);
    fs::create_directory_symlink(root.path() / "Other disk", root.path() / "Linked");
    const fs::path linked = root.path() / "Linked" / "Profile";
    struct Case {
        const char* store;
        const char* table;
        std::size_t rows;
    };
    const Case cases[] = {{"store.db", "a", 2}, {"places.sqlite", "visit", Browser::rows}};
    for (const Case& c : cases) {
        for (auto access : {SQLiteUtil::Access::readOnly, SQLiteUtil::Access::readWrite}) {
            const std::string path = (linked / c.store).string();
            ASSERT_TRUE(sqlite.openDB(path, access)) << path;
            const QueryResult rows = sqlite.queryDBData(std::string("select * from ") + c.table);
            EXPECT_FALSE(rows.failed()) << path;
            EXPECT_EQ(rows.size(), c.rows) << path;
            EXPECT_TRUE(sqlite.closeDB(path));
        }
    }
}

// A store its browser holds for a whole wait is held for the rest of the scan: the reads after
// the first try it once and do not wait.
TEST_F(SQLiteUtilTest, AStoreFoundHeldIsNotWaitedForAgain) {
    const fs::path places = root.path() / "places.sqlite";
    Browser(places, false);
    std::map<std::string, int> waits;
    SQLiteUtil::setLockWait([&](const std::string& path) { ++waits[path]; });
    const std::pair<fs::path, std::string> held[] = {{store, "DELETE FROM b WHERE id = 12"},
                                                     {places, "DELETE FROM visit WHERE id = 1"}};
    for (const auto& [path, write] : held) {
        Db holder(path);
        holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; " + write);
        for (int query = 0; query < 3; ++query) {
            ASSERT_TRUE(sqlite.openDB(path.string(), SQLiteUtil::Access::readOnly)) << path;
            EXPECT_TRUE(sqlite.queryDBData("select * from sqlite_master").failed()) << path;
            EXPECT_TRUE(sqlite.closeDB(""));
        }
        EXPECT_EQ(waits[path.string()], 1) << path;
        // A new scan waits again.
        sqlite.forgetHeldStores();
        ASSERT_TRUE(sqlite.openDB(path.string(), SQLiteUtil::Access::readOnly)) << path;
        EXPECT_TRUE(sqlite.queryDBData("select * from sqlite_master").failed()) << path;
        EXPECT_TRUE(sqlite.closeDB(""));
        EXPECT_EQ(waits[path.string()], 2) << path;
    }
    SQLiteUtil::setLockWait({});
    sqlite.forgetHeldStores();
}

TEST_F(SQLiteUtilTest, ALockedStoreYieldsNoRowsAfterAShortWait) {
    Db holder(store);
    holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM b WHERE id = 12;");
    ASSERT_TRUE(sqlite.openDB(store.string(), SQLiteUtil::Access::readOnly));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(sqlite.queryDBData("select * from a;").empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(sqlite.closeDB(""));
    holder.exec("ROLLBACK");
    EXPECT_EQ(holder.integrity(), "ok");
}

} // namespace
