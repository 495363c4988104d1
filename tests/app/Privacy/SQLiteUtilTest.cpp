#include "app/Privacy/SQLiteUtil.hpp"

#include "tests/app/Privacy/BrowserStoresSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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
