#pragma once
// Shared by the Privacy tests: the browsers' stores of tools/browser_stores.py laid out in a
// temporary root, a plain SQLite connection to look at them from outside the code under test, and
// small look-ups on kind rows.

#include "app/FolderInfo.hpp"
#include "app/Privacy/PrivacyService.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "tests/support/FixtureScript.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace browserstores {

// The Mac folder the browsers keep their data in, "/Users/<login name>".
inline std::string userFolder() {
    return "/Users/" + NSUserName();
}

inline std::string chromeFolder() {
    return userFolder() + "/Library/Application Support/Google/Chrome/Default";
}

inline std::string firefoxProfiles() {
    return userFolder() + "/Library/Application Support/Firefox/Profiles";
}

inline std::string firefoxProfile() {
    return firefoxProfiles() + "/w2k9d7r3.default-release";
}

inline std::string safariFolder() {
    return userFolder() + "/Library/Safari";
}

// Runs the fixture builder into the root; the manifest says what it made. The stores named by
// their Mac paths in linked are moved out and reached through links ("linked" in the manifest).
inline nlohmann::json make(const TempRoot& root, int visits = 0,
                           const std::vector<std::string>& linked = {}) {
    const std::string manifest = (root.path() / ".browser-manifest.json").string();
    std::vector<std::string> args = {root.path().string(), "--home",
                                     HostPaths::unresolve(HostPaths::homeDirectory()), "--manifest",
                                     manifest};
    if (visits > 0) {
        args.push_back("--visits");
        args.push_back(std::to_string(visits));
    }
    for (const std::string& store : linked) {
        args.push_back("--link-out");
        args.push_back(store);
    }
    runFixtureScript("browser_stores.py", args);
    std::ifstream in(manifest);
    nlohmann::json made = nlohmann::json::parse(in);
    std::filesystem::remove(manifest);
    return made;
}

// A connection of the test's own, to look at a store or change it behind the code's back.
class Db {
public:
    explicit Db(const std::filesystem::path& path, bool create = false) {
        int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.string());
        sqlite3_busy_timeout(db_, 2000);
    }
    ~Db() { sqlite3_close_v2(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + text);
        }
    }
    // The first column of every row, as text.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out.emplace_back(t ? t : "");
        }
        sqlite3_finalize(stmt);
        return out;
    }
    std::string scalar(const std::string& sql) {
        auto values = column(sql);
        return values.empty() ? "" : values.front();
    }
    std::int64_t count(const std::string& table) {
        return std::stoll(scalar("select count(*) from " + table));
    }
    std::string integrity() { return scalar("PRAGMA integrity_check"); }
    // The tables holding rows whose declared parent row is gone.
    std::vector<std::string> orphans() { return column("PRAGMA foreign_key_check"); }

private:
    sqlite3* db_ = nullptr;
};

// Every file below a folder with its bytes, to show that nothing in it changed.
inline std::map<std::string, std::string> contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

// Each store whole and with no row left hanging on an erased one, as the browser checks it.
inline void expectWhole(const std::vector<std::filesystem::path>& stores, const std::string& after) {
    for (const auto& store : stores) {
        if (!std::filesystem::exists(store)) continue;
        Db db(store);
        EXPECT_EQ(db.integrity(), "ok") << store << " after " << after;
        EXPECT_EQ(db.orphans(), std::vector<std::string>{}) << store << " after " << after;
    }
}

// Whether a kind row says its store could not be read, rather than that it holds nothing.
inline bool saysUnreadable(const std::shared_ptr<FolderInfo>& row) {
    return row && row->children.size() == 1 && row->children[0]->name == PrivacyService::unreadableName &&
           row->size == 0;
}

inline std::vector<std::string> names(const FolderInfo::NodeList& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes)
        out.push_back(n->name);
    return out;
}

inline std::vector<std::string> keys(const FolderInfo::NodeList& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes)
        out.push_back(n->dbNumber);
    return out;
}

// The kinds of a reader's result in the order of their kind rows' numbers.
inline std::vector<PrivacyService::BowserList> kindsInOrder(const PrivacyService::KindRows& rows) {
    std::vector<std::pair<std::int64_t, PrivacyService::BowserList>> numbered;
    for (const auto& [kind, row] : rows)
        numbered.emplace_back(row->findex, kind);
    std::sort(numbered.begin(), numbered.end());
    std::vector<PrivacyService::BowserList> out;
    for (const auto& [n, kind] : numbered)
        out.push_back(kind);
    return out;
}

inline std::int64_t sumOfSizes(const FolderInfo::NodeList& nodes) {
    std::int64_t total = 0;
    for (const auto& n : nodes)
        total += n->size;
    return total;
}

} // namespace browserstores
