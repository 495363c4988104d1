/*
 * Runs the scans for mail attachments and device backups on trees built in a temporary root, and
 * checks their rows, byte totals and progress reports. Each test writes its files first, then
 * passes the finder to a shared helper that collects the callbacks and drains the main queue
 * before returning. The mail tests start from a settings file that names the accounts to look in;
 * the backup tests start from the folders themselves. In the tests that check percentages, the
 * steps must add up to one whole scan, also when nothing is found.
 */
#include "app/Clutter/ApplicationJunkFolderInfo.hpp"

#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/ItemStamp.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <set>

namespace fs = std::filesystem;

namespace {

struct Reports {
    std::vector<std::string> progress;
    std::vector<float> percents;
    // Adds up in float, so rounding errors build up and callers compare the sum with a tolerance.
    float sum() const { return std::accumulate(percents.begin(), percents.end(), 0.0f); }
};

using Finder = ApplicationJunkFolderInfo::Rows (*)(const FolderUrl&, const FolderInfo::Progress&,
                                                   const FolderInfo::ShowPercent&);

// Both finders share one signature, so a plain function pointer selects the scan. The folder is
// handed over as a URL string, in which the space of "Application Support" is escaped, not as a
// bare path.
ApplicationJunkFolderInfo::Rows run(Finder finder, const fs::path& folder, Reports& reports) {
    auto rows = finder(
        FolderUrl(URL::fileURLWithPath(folder.string(), true).absoluteString()),
        [&](const std::string& text, std::int64_t) { reports.progress.push_back(text); },
        [&](float step) { reports.percents.push_back(step); });
    // Must come before the return: callbacks still queued would be missing from the reports and
    // would later write through references to the caller's locals.
    MainQueue::drain();
    return rows;
}

std::set<std::string> names(const FolderInfo::NodeList& rows) {
    std::set<std::string> out;
    for (const auto& r : rows)
        out.insert(r->url.lastPathComponent());
    return out;
}

const std::string mail = "/Users/u/Library/Mail";

// A null version leaves the version key out altogether, while a value of another type is written
// as it is. The extra key "Other" gives the scan a key that has nothing to do with accounts.
void writeSettings(const TempRoot& root, const PropertyList::Dictionary& accounts,
                   const PropertyList& version = "V10") {
    PropertyList settings(PropertyList::Dictionary{{"AccountDirectories", accounts}, {"Other", 1}});
    if (!version.isNull()) settings.set("LastUsedVersionDirectoryName", version);
    root.makeFolder(mail);
    // A fatal assertion needs a function that returns void, and it leaves just this helper: the
    // calling test goes on after a failure.
    ASSERT_TRUE(settings.write((root / (mail + "/PersistenceInfo.plist")).string()));
}

} // namespace

TEST(MailAttachments, NoSettingsFileIsOneWholeStep) {
    TempRoot root;
    root.makeFolder(mail);
    Reports reports;
    const auto [rows, total] = run(&ApplicationJunkFolderInfo::getMailInfoList, root / mail, reports);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(total, 0);
    EXPECT_EQ(reports.percents, std::vector<float>{1.0f});
}

TEST(MailAttachments, AttachmentsOfTheNamedAccounts) {
    TempRoot root;
    writeSettings(root, {{"IMAP-a", "Work"}, {"IMAP-b", "Home"}, {"Missing", "Gone"}});
    // Of these five files three count: two lie below a folder named Attachments and one has the
    // word in its own name. The hidden file and the one below a lowercase attachments folder do
    // not, so their 5 and 7 bytes are missing from the total of 361.
    root.writeFile(mail + "/V10/IMAP-a/INBOX.mbox/x/Attachments/y/report.pdf", 300);
    root.writeFile(mail + "/V10/IMAP-a/INBOX.mbox/x/Attachments/y/.hidden.pdf", 5);
    root.writeFile(mail + "/V10/IMAP-a/INBOX.mbox/x/attachments/low.pdf", 7);
    root.writeFile(mail + "/V10/IMAP-a/Old Attachments.zip", 11);
    root.writeFile(mail + "/V10/IMAP-b/Sent.mbox/Attachments/1/photo one.jpg", 50);
    Reports reports;
    const auto [rows, total] = run(&ApplicationJunkFolderInfo::getMailInfoList, root / mail, reports);
    EXPECT_EQ(names(rows), (std::set<std::string>{"report.pdf", "Old Attachments.zip", "photo one.jpg"}));
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->findex, std::int64_t(i));
    EXPECT_EQ(total, 300 + 11 + 50);
    // The lines show the accounts' values, not their keys, and come in the order of the keys. The
    // account whose folder does not exist is announced like the others.
    const std::vector<std::string> lines{"Scanning Mail Attachments From Work",
                                         "Scanning Mail Attachments From Home",
                                         "Scanning Mail Attachments From Gone"};
    std::vector<std::string> accountLines;
    for (const auto& l : reports.progress)
        if (l.starts_with("Scanning Mail")) accountLines.push_back(l);
    EXPECT_EQ(accountLines, lines);
    EXPECT_NEAR(reports.sum(), 1.0f, 1e-4);
}

// The messages of a mailbox or an account the user named with the word are the user's mail, not
// attachments: only a folder named "Attachments" itself, or a file's own name, makes one.
TEST(MailAttachments, AMailboxOrAccountNameMakesNothingAnAttachment) {
    TempRoot root;
    writeSettings(root, {{"IMAP-Attachments", "Attachments Account"}, {"IMAP-b", "Home"}});
    const std::string box = mail + "/V10/IMAP-b/Attachments to keep.mbox";
    root.writeFile(box + "/A1/Data/Messages/1.emlx", 20);
    root.writeFile(box + "/Info.plist", 4);
    root.writeFile(box + "/A1/Data/Attachments/1/2/contract.pdf", 30);
    root.writeFile(mail + "/V10/IMAP-b/My Attachments.mbox/Messages/2.emlx", 8);
    root.writeFile(mail + "/V10/IMAP-b/INBOX.mbox/Attachments Old/3.emlx", 9);
    root.writeFile(mail + "/V10/IMAP-b/INBOX.mbox/x/Attachments/saved.zip", 40);
    root.writeFile(mail + "/V10/IMAP-Attachments/INBOX.mbox/Messages/4.emlx", 6);
    root.writeFile(mail + "/V10/IMAP-Attachments/INBOX.mbox/Messages/Attachments list.txt", 5);
    Reports reports;
    const auto [rows, total] = run(&ApplicationJunkFolderInfo::getMailInfoList, root / mail, reports);
    // contract.pdf counts for the Attachments folder inside the mailbox, not for the mailbox's
    // name, which is why 1.emlx beside it stays out. "Attachments list.txt" counts for its own
    // name, although 4.emlx in the same folder does not.
    EXPECT_EQ(names(rows), (std::set<std::string>{"contract.pdf", "saved.zip", "Attachments list.txt"}));
    EXPECT_EQ(total, 30 + 40 + 5);
}

// Each key and each account posts its own share, an empty account table its key's share, and no
// rounding remainder follows: five keys and five accounts are shares whose float sum falls short
// of 1 by a last bit.
TEST(MailAttachments, PercentStepsAreTheSharesOfKeysAndAccounts) {
    struct Case {
        int accounts;
        int otherKeys;
        std::size_t steps;
    };
    // With 5 accounts and 4 other keys there are five keys of 1/5 each, and the share of the
    // account key is split into five steps of 1/25: 4 + 5 = 9 steps. Without accounts that key
    // posts its 1/3 whole, so three keys make three steps.
    const Case cases[] = {{5, 4, 9}, {2, 2, 4}, {0, 2, 3}};
    for (const auto& c : cases) {
        TempRoot root;
        PropertyList::Dictionary accounts;
        for (int i = 0; i < c.accounts; ++i)
            accounts["Missing-" + std::to_string(i)] = "Gone";
        // Written here and not through writeSettings, whose additional keys would change the
        // number of shares.
        PropertyList settings(PropertyList::Dictionary{{"AccountDirectories", accounts}});
        for (int i = 0; i < c.otherKeys; ++i)
            settings.set("Other" + std::to_string(i), i);
        root.makeFolder(mail);
        ASSERT_TRUE(settings.write((root / (mail + "/PersistenceInfo.plist")).string()));
        Reports reports;
        run(&ApplicationJunkFolderInfo::getMailInfoList, root / mail, reports);
        EXPECT_NEAR(reports.sum(), 1.0f, 1e-4) << c.accounts;
        EXPECT_EQ(reports.percents.size(), c.steps) << c.accounts;
        // The smallest true share in these cases is 1/25, so a step near zero could only be a
        // posted rounding remainder.
        for (float step : reports.percents)
            EXPECT_GT(step, 1e-4f) << c.accounts;
    }
}

// Names read from Mail's settings never lead out of its data folder.
TEST(MailAttachments, AccountNamesThatLeaveTheDataFolderAreRefused) {
    struct Case {
        PropertyList version;
        std::string account;
    };
    const Case cases[] = {
        {"V10", "../../Outside"}, {"V10", ".."},     {"V10", "IMAP/../../Outside"},
        {"..", "Outside"},        {"V10", "Linked"},
    };
    for (const auto& c : cases) {
        TempRoot root;
        writeSettings(root, {{c.account, "x"}}, c.version);
        // This is where the link named Linked points. The file on the next line is where
        // "../../Outside" leads from V10, and also where a version of ".." with the account
        // Outside leads. With real files at these places, an empty result means that the name was
        // refused and not that nothing was there.
        root.writeFile("/Users/u/Outside/Attachments/secret.pdf", 10);
        root.writeFile("/Users/u/Library/Outside/Attachments/secret.pdf", 10);
        root.makeFolder(mail + "/V10");
        fs::create_directory_symlink(root / "/Users/u/Outside", root / (mail + "/V10/Linked"));
        Reports reports;
        const auto [rows, total] = run(&ApplicationJunkFolderInfo::getMailInfoList, root / mail, reports);
        EXPECT_TRUE(rows.empty()) << c.account;
        // A refused account still posts its share, or the scan would end short of the whole.
        EXPECT_NEAR(reports.sum(), 1.0f, 1e-4) << c.account;
    }
}

TEST(MailAttachments, VersionKeyMissingOrNotText) {
    for (const PropertyList& version : {PropertyList(), PropertyList(10)}) {
        TempRoot root;
        writeSettings(root, {{"POP-a", "Pop"}}, version);
        // Without a usable version name the account folder is looked for directly below the mail
        // folder, so the file is placed there and not below V10.
        root.writeFile(mail + "/POP-a/Attachments/a.txt", 3);
        Reports reports;
        const auto [rows, total] = run(&ApplicationJunkFolderInfo::getMailInfoList, root / mail, reports);
        EXPECT_EQ(names(rows), std::set<std::string>{"a.txt"});
    }
}

TEST(DeviceBackups, OneRowPerBackupFolder) {
    TempRoot root;
    const std::string backups = "/Users/u/Library/Application Support/MobileSync/Backup";
    PropertyList full(PropertyList::Dictionary{{"Display Name", "Ann's iPhone"},
                                               {"Product Name", "iPhone 12"},
                                               {"Last Backup Date", PropertyList::Date{1700000000}}});
    root.writeFile(backups + "/aaa/Manifest.db", 1000);
    ASSERT_TRUE(full.write((root / (backups + "/aaa/Info.plist")).string()));
    PropertyList partial(
        PropertyList::Dictionary{{"Display Name", "iPad"}, {"Last Backup Date", "2024-01-01"}});
    root.makeFolder(backups + "/bbb");
    ASSERT_TRUE(partial.write((root / (backups + "/bbb/Info.plist")).string()));
    root.writeFile(backups + "/ccc/Info.plist", "not a property list");
    root.writeFile(backups + "/.hidden/Info.plist", "x");
    root.writeFile(backups + "/ddd/other.txt", 5);
    Reports reports;
    const auto [rows, total] = run(&ApplicationJunkFolderInfo::getiTunesInfoList, root / backups, reports);
    // The hidden folder and ddd, which has no Info.plist, give no row. An Info.plist that cannot
    // be read still does: ccc is listed, with both halves of its name empty.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->name, "Ann's iPhone--iPhone 12");
    EXPECT_EQ(rows[0]->date, Date(1700000000));
    // A lower bound, since the written Info.plist adds a length the test does not fix to the 1000
    // bytes of Manifest.db.
    EXPECT_GE(rows[0]->size, 1000);
    EXPECT_FALSE(rows[0]->isFolder);
    EXPECT_TRUE(rows[0]->children.empty());
    EXPECT_EQ(rows[1]->name, "iPad--");
    // The date in this backup is text and not a date value, so the row falls back to the distant
    // past.
    EXPECT_EQ(rows[1]->date, Date::distantPast());
    EXPECT_EQ(rows[2]->name, "--");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->findex, std::int64_t(i));
        EXPECT_EQ(rows[i]->checked, 0);
    }
    EXPECT_EQ(total, rows[0]->size + rows[1]->size + rows[2]->size);
    // All five entries of the folder count as steps, including the two that give no row.
    ASSERT_EQ(reports.percents.size(), 5u);
    EXPECT_NEAR(reports.sum(), 1.0f, 1e-5);
}

// A clean leaves a backup whose folder is not the one listed any more; what the backup gains
// inside it in the meantime changes nothing.
TEST(DeviceBackups, ARowKnowsTheFolderItWasListedFor) {
    TempRoot root;
    const std::string backups = "/Users/u/Library/Application Support/MobileSync/Backup";
    for (const char* name : {"aaa", "bbb"}) {
        root.writeFile(backups + "/" + name + "/Manifest.db", 10);
        root.writeFile(backups + "/" + name + "/Info.plist", "<plist/>");
    }
    Reports reports;
    const auto rows = run(&ApplicationJunkFolderInfo::getiTunesInfoList, root / backups, reports).first;
    ASSERT_EQ(rows.size(), 2u);
    const FileManager& fm = FileManager::defaultManager();
    for (const auto& row : rows) {
        EXPECT_EQ(row->stamp().type, ItemStamp::Type::folder);
        // An empty result means that the folder is still the one listed. Checking this before any
        // change shows that the later difference comes from the replacement.
        EXPECT_FALSE(fm.checkListedItem(row->url.path(), row->stamp()));
    }
    root.writeFile(backups + "/aaa/Snapshot/new.db", 20);
    // Renaming keeps the old folder in existence, so the new one made at the same path cannot be
    // given its file number. The path alone would not tell the two apart.
    fs::rename(root / (backups + "/bbb"), root / (backups + "/old"));
    root.writeFile(backups + "/bbb/Info.plist", "<plist/>");
    EXPECT_FALSE(fm.checkListedItem(rows[0]->url.path(), rows[0]->stamp()));
    EXPECT_EQ(fm.checkListedItem(rows[1]->url.path(), rows[1]->stamp()), ItemStamp::changed());
}

TEST(DeviceBackups, MissingOrEmptyFolderIsOneWholeStep) {
    TempRoot root;
    const std::string backups = "/Users/u/Backup";
    // The same root serves both passes: first the folder is missing, then it exists but is empty.
    for (bool made : {false, true}) {
        if (made) root.makeFolder(backups);
        Reports reports;
        const auto [rows, total] =
            run(&ApplicationJunkFolderInfo::getiTunesInfoList, root / backups, reports);
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(reports.percents, std::vector<float>{1.0f});
    }
}
