/*
 * Cleans one browser's Privacy category: clean() copies the ticked state from the module table on
 * the main queue, erases from databases and disk on the calling queue, then returns to the main
 * queue to drop the handled rows. A fully ticked kind goes through eraseKind(), a partly ticked
 * one through openKind(), eraseRecord() for each ticked record and closeKind(). Database work runs
 * between beginPass() and endPass(), so statement deletes count only after a commit, while file
 * removals count at once. Kinds are taken one after another, because began_, stayed_ and the
 * shared SQLite connection serve one kind at a time.
 */
#include "app/Privacy/PrivacyCleaner.hpp"

#include "app/AppModuleService.hpp"
#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "app/Privacy/SQLiteUtil.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"

#include <algorithm>
#include <memory>
#include <set>

namespace {

// A kind row as the walk saw it when it began.
struct KindRowSnapshot {
    // Kept to recognise the row later: rowInTable() compares this pointer with what the table then
    // holds at the same index.
    std::shared_ptr<FolderInfo> row;
    // 1 means fully ticked, -1 partly ticked and 0 not ticked.
    std::int64_t checked = 0;
    std::string name;
    std::int64_t size = 0;
    // Shared pointers, so the records live until clean() returns even after their rows leave the
    // table; the sets of raw pointers used below depend on that.
    FolderInfo::NodeList records;
    // Runs parallel to records: entry j is the tick of records[j] at the time of the snapshot.
    std::vector<std::int64_t> recordChecks;
};

// The pointer leads into the live module table, so it is looked up afresh in each main-queue block
// and never kept between blocks. Null when the module, its categories or the index ci do not
// exist.
Category* privacyCategory(std::int64_t ci) {
    auto& modules = AppModuleService::appModules();
    if (static_cast<std::size_t>(PrivacyService::moduleIndex) >= modules.size()) return nullptr;
    auto& categories = modules[PrivacyService::moduleIndex].categories;
    if (!categories || ci < 0 || static_cast<std::size_t>(ci) >= categories->size()) return nullptr;
    return &(*categories)[static_cast<std::size_t>(ci)];
}

// The kind row at its place in the table, or null when the table no longer holds it there.
std::shared_ptr<FolderInfo> rowInTable(std::int64_t ci, std::size_t fi,
                                       const std::shared_ptr<FolderInfo>& row) {
    // Comparing the pointer as well as the index matters because the table may have been refilled
    // while the erase ran; a new row at the same place must not lose children on account of the
    // old one.
    Category* category = privacyCategory(ci);
    if (!category || fi >= category->files.size() || category->files[fi] != row) return nullptr;
    return row;
}

// Every way of cutting the pieces of a key (split at each ",") into `parts` consecutive groups.
void cuts(const std::vector<std::string>& pieces, std::size_t from, std::size_t parts,
          std::vector<std::string>& current, std::vector<std::vector<std::string>>& out) {
    // Bounds the work, since each cut costs a query later: three parts from 46 pieces make 990
    // cuts, from 47 pieces already 1035.
    if (out.size() >= 1024) return;
    // The last group takes all remaining pieces with their commas put back. Pieces a, b, c in two
    // parts give (a | b,c) and then (a,b | c).
    if (parts == 1) {
        std::string last;
        for (std::size_t i = from; i < pieces.size(); ++i)
            last += (i > from ? "," : "") + pieces[i];
        current.push_back(last);
        out.push_back(current);
        current.pop_back();
        return;
    }
    std::string part;
    // The bound leaves at least one piece for each later group: with 3 pieces and 2 parts, end
    // stops at 1, so piece 2 remains for the last group.
    for (std::size_t end = from; end + parts <= pieces.size(); ++end) {
        part += (end > from ? "," : "") + pieces[end];
        current.push_back(part);
        cuts(pieces, end + 1, parts - 1, current, out);
        current.pop_back();
    }
}

// A path with each run of "/" as one, for comparing where an item lies.
std::string withSingleSlashes(const std::string& path) {
    std::string out;
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out.push_back(c);
    return out;
}

} // namespace

// Each main.sync blocks until the main queue has run its block, so calling this from the main
// queue would deadlock. The slow erases run outside those blocks, and for that reason each table
// change looks its row up again.
std::pair<std::int64_t, std::int64_t> PrivacyCleaner::clean(std::int64_t ci, std::int64_t* failed) {
    const DispatchQueue main = DispatchQueue::main();
    bool present = false;
    std::int64_t state = 0;
    std::vector<KindRowSnapshot> snapshot;
    main.sync([&] {
        Category* category = privacyCategory(ci);
        if (!category) return;
        present = true;
        state = category->state;
        for (const auto& row : category->files) {
            KindRowSnapshot s{row, row->checked, row->name, row->size, row->children, {}};
            for (const auto& record : row->children)
                s.recordChecks.push_back(record->checked);
            snapshot.push_back(std::move(s));
        }
    });
    if (!present || state == 0) return {0, 0};
    if (PrivacyService::isBrowserRunning(browser_) || !readProfileStands()) {
        // Its open stores are not ours to change; everything ticked stays, and says so. So it
        // does when the profile is no longer the one the scan read: its stores were never shown.
        std::int64_t ticked = 0;
        // A full kind row counts all its records, a partial one just the ticked ones: a full row
        // of 5 and a row with 2 of 4 ticked raise failed by 7.
        for (const KindRowSnapshot& s : snapshot) {
            if (s.checked == 1) ticked += static_cast<std::int64_t>(s.records.size());
            if (s.checked == -1) ticked += std::count(s.recordChecks.begin(), s.recordChecks.end(), 1);
        }
        if (failed) *failed += ticked;
        return {0, 0};
    }

    Totals totals;
    for (std::size_t fi = 0; fi < snapshot.size(); ++fi) {
        const KindRowSnapshot& s = snapshot[fi];
        const std::optional<Kind> kind = PrivacyService::bowserList(s.name);
        // What the user was not shown is not erased: a store that could not be read is not
        // emptied whole, and its row stays. A kind of several stores (local storage) erases
        // the ones it could read record by record.
        std::vector<char> unreadable(s.records.size(), 0);
        // Worked out once per record, because the flags decide both which branch the kind takes
        // and which records ticked() lets through.
        for (std::size_t j = 0; j < s.records.size(); ++j)
            unreadable[j] = PrivacyService::isUnreadableRecord(*s.records[j]);
        const auto unread = std::count(unreadable.begin(), unreadable.end(), 1);
        // The test for unread > 0 lets an empty kind row pass, where both counts are 0; a fully
        // ticked one still reaches eraseKind().
        if (unread == static_cast<std::int64_t>(s.records.size()) && unread > 0) continue;
        // A fully ticked row with some unreadable records also ends up in the record pass; there
        // s.checked == 1 makes each readable record count as ticked, whatever its own tick says.
        const auto ticked = [&](std::size_t j) {
            return !unreadable[j] && (s.checked == 1 || s.recordChecks[j] == 1);
        };
        if (s.checked == 1 && unread == 0) {
            // eraseEach() appends to this list, so leftovers from the previous kind must go before
            // the next whole erase.
            stayed_.clear();
            Totals erased = kind ? eraseKind(*kind, s.records, s.size) : Totals{};
            totals += erased;
            // The records still in their store stay in the table: those a file kind names one by
            // one, or the whole kind when its erase failed.
            const bool emptied = erased.failed == 0;
            // Three outcomes follow: no failure empties the row; failures named in stayed_ keep
            // just those records; failures without names leave the whole row alone. If 2 of 10
            // files could not be removed, those 2 remain, renumbered 0 and 1.
            const std::set<const FolderInfo*> stayed(stayed_.begin(), stayed_.end());
            if (!emptied && stayed.empty()) continue;
            main.sync([&] {
                auto row = rowInTable(ci, fi, s.row);
                if (!row) return;
                std::erase_if(row->children,
                              [&](const auto& record) { return stayed.count(record.get()) == 0; });
                // The row's size is summed again from the records that remain, so it drops to 0
                // when none do.
                std::int64_t size = 0;
                for (std::size_t i = 0; i < row->children.size(); ++i) {
                    row->children[i]->findex = static_cast<std::int64_t>(i);
                    size += row->children[i]->size;
                }
                row->size = size;
                if (row->children.empty()) row->checked = 0;
            });
        } else if (s.checked != 0) {
            // Statement deletes can still be rolled back and file removals cannot, so the two are
            // gathered apart until closeKind() has answered.
            std::set<const FolderInfo*> byFile, byStatement, counted;
            Totals byStatements, byFiles;
            if (kind) openKind(*kind);
            // Read after openKind() and before the first delete, so that the comparison with
            // keysAfter shows exactly what this pass took away.
            const std::optional<std::set<std::string>> keysBefore = kind ? keysInStore(*kind) : std::nullopt;
            for (std::size_t j = 0; j < s.records.size(); ++j) {
                const FolderInfo& record = *s.records[j];
                if (!ticked(j)) continue;
                bool statement = false;
                if (kind) {
                    Totals erased = eraseRecord(*kind, record, statement);
                    (statement ? byStatements : byFiles) += erased;
                    // Remembered so that the comparison of keys below does not count the same
                    // record twice.
                    if (erased.records > 0) counted.insert(&record);
                    // A record still in its store stays in the table.
                    if (erased.failed > 0) continue;
                }
                (statement ? byStatement : byFile).insert(&record);
            }
            // The records that went with a ticked one count, and leave the table, as it does.
            const std::optional<std::set<std::string>> keysAfter =
                keysBefore ? keysInStore(*kind) : std::nullopt;
            // Runs before closeKind(), while the store is still open, and only when both key sets
            // could be read.
            for (std::size_t j = 0; keysAfter && j < s.records.size(); ++j) {
                const FolderInfo& record = *s.records[j];
                // A key present before and absent after marks a record that went during the pass.
                // This also catches a ticked record that an earlier delete had already taken
                // along: its own delete changed no row and counted nothing, so it is counted here,
                // once.
                if (unreadable[j] || counted.count(&record) || !keysBefore->count(record.dbNumber) ||
                    keysAfter->count(record.dbNumber))
                    continue;
                byStatements += Totals{record.size, 1};
                byStatement.insert(&record);
            }
            const bool kept = kind ? closeKind(*kind) : true;
            // Files are gone whether or not the commit succeeds. After a rollback, 3 records
            // erased by statement and 1 failed become 4 failures, and their rows stay.
            totals += byFiles;
            if (kept)
                totals += byStatements;
            else
                totals += Totals::failure(byStatements.records + byStatements.failed);
            std::set<const FolderInfo*> handled = byFile;
            if (kept) handled.insert(byStatement.begin(), byStatement.end());
            if (handled.empty()) continue;
            main.sync([&] {
                auto row = rowInTable(ci, fi, s.row);
                if (!row) return;
                std::erase_if(row->children,
                              [&](const auto& record) { return handled.count(record.get()) > 0; });
                // findex mirrors a record's position in the list, so the survivors are numbered
                // again after the gaps close.
                for (std::size_t i = 0; i < row->children.size(); ++i)
                    row->children[i]->findex = static_cast<std::int64_t>(i);
            });
        }
    }
    main.sync([&] {
        // Clamped at 0, since the category's size may have changed since the snapshot. The
        // category is looked up again for the same reason.
        if (Category* category = privacyCategory(ci))
            category->size = std::max<std::int64_t>(0, category->size - totals.bytes);
    });
    // Added to rather than assigned, so one counter can collect the failures of several cleans.
    if (failed) *failed += totals.failed;
    return {totals.bytes, totals.records};
}

void PrivacyCleaner::openKind(Kind kind) {
    const std::string store = storeOf(kind);
    began_ = !store.empty() && beginPass(store);
}

// finishPass() runs only when a pass began, as it needs the open transaction. When none began, or
// finishPass() refuses, endPass(false) rolls back whatever is open and the result is false.
bool PrivacyCleaner::closeKind(Kind kind) {
    const bool kept = endPass(began_ && finishPass(kind));
    began_ = false;
    return kept;
}

PrivacyCleaner::Totals PrivacyCleaner::notBegun(Kind kind) const {
    const std::string store = storeOf(kind);
    return !store.empty() && present(store) ? Totals::failure() : Totals{};
}

// Works for eraseKind() implementations that go file by file: the failed records land in stayed_,
// from which clean() decides which rows to keep. The pointers are borrowed from the snapshot.
PrivacyCleaner::Totals PrivacyCleaner::eraseEach(Kind kind, const FolderInfo::NodeList& records) {
    Totals erased;
    for (const auto& record : records) {
        bool byStatement = false;
        const Totals one = eraseRecord(kind, *record, byStatement);
        if (one.failed > 0) stayed_.push_back(record.get());
        erased += one;
    }
    return erased;
}

bool PrivacyCleaner::present(const std::string& path) {
    return !path.empty() && FileManager::defaultManager().itemExists(path);
}

// No value stands for a failed statement and 0 for one that found nothing to delete;
// eraseInOnePass() treats the first as a failure and the second as nothing erased.
PrivacyCleaner::Totals PrivacyCleaner::eraseTable(Kind kind, const std::string& statement,
                                                  const FolderInfo::NodeList& records, std::int64_t size) {
    auto erase = [&statement]() -> std::optional<std::int64_t> {
        SQLiteUtil::ExecResult result = SQLiteUtil::shareInstance().execSQL(statement);
        if (!result.ok) return std::nullopt;
        return result.changes;
    };
    return eraseInOnePass(kind, erase, records, size);
}

PrivacyCleaner::Totals
PrivacyCleaner::eraseInOnePass(Kind kind, const std::function<std::optional<std::int64_t>()>& erase,
                               const FolderInfo::NodeList& records, std::int64_t size) {
    const std::string store = storeOf(kind);
    const Totals stuck = Totals::failure(static_cast<std::int64_t>(records.size()));
    if (store.empty()) return {};
    if (!beginPass(store)) return present(store) ? stuck : Totals{};
    const std::optional<std::int64_t> changes = erase();
    // endPass() is called even when the erase failed, because it also rolls back and closes the
    // store. finishPass() is skipped in that case.
    if (!endPass(changes && finishPass(kind)) || !changes) return stuck;
    // The pass is already committed here, so changes made by finishPass() are kept even though
    // nothing is counted.
    if (*changes == 0) return {};
    // Counts what the scan listed, not the rows deleted: 40 listed records and 43 deleted rows
    // count as 40.
    return {size, static_cast<std::int64_t>(records.size())};
}

bool PrivacyCleaner::finishPass(Kind) {
    return true;
}

std::optional<std::set<std::string>> PrivacyCleaner::keysInStore(Kind) {
    return std::nullopt;
}

bool PrivacyCleaner::hasTable(const std::string& table) {
    return !SQLiteUtil::shareInstance()
                .queryDBData("select 1 from sqlite_master where type = 'table' and name = ?", {table})
                .empty();
}

bool PrivacyCleaner::beginPass(const std::string& store) {
    SQLiteUtil& sqlite = SQLiteUtil::shareInstance();
    // The link test comes before the open, so a linked store is never opened for writing.
    if (store.empty() || PrivacyService::isLinkedStore(store) || !sqlite.openDB(store)) return false;
    // As the browsers run their stores: the rows that hang on an erased one by a declared key
    // (a login's notes, a form entry's sources, a visit's redirects) go with it. The setting
    // holds only outside a transaction.
    if (sqlite.execSQL("PRAGMA foreign_keys = ON").ok && sqlite.execSQL("BEGIN IMMEDIATE").ok) return true;
    sqlite.closeDB(store);
    return false;
}

bool PrivacyCleaner::endPass(bool began) {
    SQLiteUtil& sqlite = SQLiteUtil::shareInstance();
    if (!began) {
        // beginPass() closes the store itself when it fails, so there may be nothing left to roll
        // back.
        if (sqlite.isOpen()) {
            sqlite.execSQL("ROLLBACK");
            sqlite.closeDB("");
        }
        return false;
    }
    const bool committed = sqlite.execSQL("COMMIT").ok;
    // A COMMIT that fails, for example because the store is busy, can leave the transaction open;
    // it is ended before the store is closed.
    if (!committed) sqlite.execSQL("ROLLBACK");
    sqlite.closeDB("");
    return committed;
}

// A delete that runs but changes no row means the record was already gone, so it is neither
// counted nor failed. One that changes several rows still counts as one record of singleSize.
PrivacyCleaner::Totals PrivacyCleaner::deleteRecord(const std::string& statement,
                                                    const std::vector<std::string>& values) {
    SQLiteUtil::ExecResult result = SQLiteUtil::shareInstance().execSQL(statement, values);
    if (!result.ok) return Totals::failure();
    if (result.changes == 0) return {};
    return {PrivacyService::singleSize, 1};
}

// Table and column names go into the SQL text as they are and only the key's parts are bound, so
// the names must be fixed ones and never come from a record.
PrivacyCleaner::Totals PrivacyCleaner::deleteByJoinedKey(const std::string& table,
                                                         const std::vector<std::string>& columns,
                                                         const std::string& key) {
    std::vector<std::string> pieces;
    // Empty pieces are kept, so "x,,y" splits into x, an empty piece and y, and a trailing comma
    // yields an empty last piece.
    for (std::size_t start = 0;;) {
        std::size_t comma = key.find(',', start);
        pieces.push_back(key.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (pieces.size() < columns.size()) return {};
    std::vector<std::vector<std::string>> candidates;
    std::vector<std::string> current;
    cuts(pieces, 0, columns.size(), current, candidates);

    std::string select = "select rowid from " + table + " where ";
    // ifnull lets a null column match an empty piece of the key. Two columns c1 and c2 give
    // "ifnull(c1, '') = ? and ifnull(c2, '') = ?".
    for (std::size_t i = 0; i < columns.size(); ++i)
        select += (i ? " and ifnull(" : "ifnull(") + columns[i] + ", '') = ?";
    SQLiteUtil& sqlite = SQLiteUtil::shareInstance();
    std::set<std::string> matches;
    for (const auto& values : candidates) {
        QueryResult rows = sqlite.queryDBData(select, values);
        if (rows.failed()) return Totals::failure();
        for (std::size_t r = 0; r < rows.size(); ++r)
            matches.insert(std::string(rows.text(r, 0)));
        // With two different rows matching, nothing tells which one the record stands for, so the
        // search ends without deleting either.
        if (matches.size() > 1) return Totals::failure();
    }
    if (matches.empty()) return {};
    return deleteRecord("delete from " + table + " where rowid = ?", {*matches.begin()});
}

PrivacyCleaner::Totals PrivacyCleaner::removeDownloadedFile(const FolderInfo& record) const {
    // A record without a file path names nothing on disk, so it is neither erased nor failed.
    if (!record.url.isFileURL() || record.url.path().empty()) return {};
    const std::string path = record.url.path();
    // Where the scan found it may have become a link or a package since.
    if (!PrivacyFolderInfo::inDownloadPlace(path) || removeListed(record, false))
        return present(path) ? Totals::failure() : Totals{};
    return {record.size, 1};
}

// A set error code means the item was not removed; callers then ask present() whether that is a
// failure or the item had already gone.
std::error_code PrivacyCleaner::removeListed(const FolderInfo& record, bool wholeFolders) const {
    const std::string path = record.url.path();
    const std::size_t slash = path.rfind('/');
    const bool allowed =
        !held_.count(&record) && (record.listedType == ItemStamp::Type::regular ||
                                  (wholeFolders && record.listedType == ItemStamp::Type::folder));
    // The path must end in a name: "/a/b.txt" splits into folder "/a" and name "b.txt", while
    // "/a/" has no name and is refused.
    if (!allowed || slash == std::string::npos || slash + 1 == path.size())
        return std::make_error_code(std::errc::operation_not_permitted);
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    // The record's stamp goes along with the name, so the removal is tied to the item the scan
    // listed. One name is passed, hence the single result at index 0.
    return FileManager::defaultManager().removeItems(folder, {path.substr(slash + 1)}, {record.stamp()})[0];
}

PrivacyCleaner::Totals PrivacyCleaner::removeStorageItem(const FolderInfo& record, const std::string& folder,
                                                         const std::string& companionSuffix) const {
    const std::string path = record.url.isFileURL() ? record.url.path() : std::string();
    const std::string item = withSingleSlashes(path);
    // The closing slash keeps a neighbour out: with folder "/a/store", the item "/a/store2/x" does
    // not start with "/a/store/". Doubled slashes are folded on both sides, so the folder may be
    // given with or without its own final one.
    const std::string inside = withSingleSlashes(folder + "/");
    if (path.empty()) return {};
    // The size test refuses the folder itself, whose path with a final slash equals the prefix and
    // has nothing after it.
    if (folder.empty() || !item.starts_with(inside) || item.size() <= inside.size() ||
        PrivacyService::isLinkedStore(path))
        return present(path) ? Totals::failure() : Totals{};
    return removeStoredItem(record,
                            companionSuffix.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{companionSuffix},
                            true);
}

PrivacyCleaner::Totals PrivacyCleaner::removeStoredItem(const FolderInfo& record,
                                                        const std::vector<std::string>& companionSuffixes,
                                                        bool wholeFolders) const {
    const FileManager& files = FileManager::defaultManager();
    const auto remove = [&](const std::string& item) {
        return wholeFolders ? files.removeItem(item) : files.removeRegularFile(item);
    };
    const std::string path = record.url.path();
    // The listed item goes first; if it cannot be removed, its companions are left untouched
    // beside it.
    if (removeListed(record, wholeFolders)) return present(path) ? Totals::failure() : Totals{};
    for (const std::string& suffix : companionSuffixes) {
        const std::string companion = path + suffix;
        // present() is asked again after a failed removal, so a companion that vanished in the
        // meantime is no failure.
        if (present(companion) && remove(companion) && present(companion)) return Totals::failure();
    }
    return {record.size, 1};
}
