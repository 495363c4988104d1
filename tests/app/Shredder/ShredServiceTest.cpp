#include "app/Shredder/ShredService.hpp"

#include "app/AppModuleService.hpp"
#include "app/CleanProtocol.hpp"
#include "app/SettingInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/ShredStamp.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/app/ModuleTableSupport.hpp"
#include "tests/app/Shredder/ShredStandIn.hpp"
#include "tests/support/BindMount.hpp"
#include "tests/support/ListedStamp.hpp"
#include "tests/support/MountNamespace.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder's URL ends in a slash and a file's does not, and the lists are keyed by this text. The
// type is read from disk without following a link, so for a folder the URL has to be made while it
// still exists.
std::string fileURL(const fs::path& p) {
    return URL::fileURLWithPath(p.string(), fs::is_directory(fs::symlink_status(p))).absoluteString();
}

// Records what a run tells its delegate, from whichever thread.
class RunReports : public CleanProtocol {
public:
    void progress(const std::string&, std::int64_t) override {}
    void showPercent(float) override {}
    void done(bool, const std::vector<std::string>&, std::int64_t, std::int64_t) override {}
    void installErrorAndDeleteFile(const std::string&, std::int64_t, std::int64_t) override {}
    void installFail(const std::string&) override {}
    // Kept in a set, so a file reported twice counts once; the size passed along is not kept.
    void processed(const std::string& url, std::int64_t) override {
        std::lock_guard lock(mutex);
        processedUrls.insert(url);
    }
    void finished(bool result, const std::vector<std::string>& errorFiles) override {
        std::lock_guard lock(mutex);
        finishes.push_back({result, errorFiles});
    }
    bool ended() {
        std::lock_guard lock(mutex);
        return !finishes.empty();
    }

    // Guards the two members below while a run is under way; the tests read them once run has
    // returned.
    std::mutex mutex;
    std::set<std::string> processedUrls;
    std::vector<std::pair<bool, std::vector<std::string>>> finishes;
};

class ShredServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        moduletable::ShippedBundle::path();
        clearList();
        // Accepted items are stored at their real path, so the home must be free of links too or
        // the expected URLs would differ.
        home = fs::canonical(temp.home());
    }
    void TearDown() override {
        // Tasks still queued run first, so they cannot touch the list after it has been cleared.
        MainQueue::drain();
        clearList();
    }
    // The members are static and outlive the fixture. They describe one list between them, so they
    // are emptied together: a leftover entry could make a later add refuse an item or give a wrong
    // count.
    static void clearList() {
        ShredService::shred.clear();
        ShredService::shredFile.clear();
        ShredService::shredDict.clear();
        ShredService::shredFilePathAndSize.clear();
        ShredService::shredFolders.clear();
        ShredService::shredLinked.clear();
        ShredService::shredMounts.clear();
        ShredService::shredMountedFiles.clear();
        ShredService::shredPicked.clear();
    }
    // Parent folders are made as needed and an existing file is overwritten. The stream closes at
    // the end of its statement, so the contents are on disk when the path is returned.
    fs::path write(const std::string& relative, const std::string& contents = "data") {
        const fs::path p = home / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << contents;
        return p;
    }
    fs::path folder(const std::string& relative) {
        fs::create_directories(home / relative);
        return home / relative;
    }
    std::pair<bool, std::string> add(const fs::path& p) { return ShredService::addFileOrDict(fileURL(p)); }
    // Runs a shred and waits for its end; the reports come through the main queue in the app.
    std::shared_ptr<RunReports> run() {
        auto reports = std::make_shared<RunReports>();
        ShredService::shredWithDelegate(reports);
        // The wait is bounded so that a run which never finishes fails the test after 30 seconds
        // and does not hang it.
        EXPECT_TRUE(MainQueue::drainUntil([&] { return reports->ended(); }, std::chrono::seconds(30)));
        MainQueue::drain();
        return reports;
    }

    TempRoot temp;
    fs::path home;
};

// Messages hold paths in the form HostPaths::unresolve gives, not the host path the test works
// with.
std::string mac(const fs::path& host) {
    return HostPaths::unresolve(host.string());
}

std::string overlapMessage() {
    return AppModuleService::fileName() +
           " can't shred the folder as its superordinate/subordinate folder has been already seleted";
}

TEST_F(ShredServiceTest, ThePickedItemsAreTestedAgainstTheListAndTheHomeFolder) {
    // The names notes-old and notes share their start on purpose: comparing bare text would take
    // the file notes for something related to the folder, so the check has to go by whole path
    // components.
    const fs::path notesOld = folder("Documents/notes-old");
    write("Documents/notes-old/a.txt");
    const fs::path notes = write("Documents/notes");
    const fs::path inner = write("Documents/notes-old/sub/b.txt");
    // The name really contains %25. Encoded, its percent sign becomes %25 again, giving
    // 50%2525%20off.txt, and decoding must happen exactly once to get the name back.
    const fs::path percent = write("Documents/50%25 off.txt");
    const fs::path outside = temp.writeFile("/Users/Shared/theirs.txt", 3);
    fs::create_symlink(notes, home / "link-to-file");
    fs::create_symlink(notesOld, home / "link-to-folder");
    fs::create_symlink(outside, home / "link-outside");
    fs::create_directories(home / "Deep");
    fs::create_symlink(temp.path() / "Users/Shared", home / "Deep/shared");

    ASSERT_EQ(add(notesOld), std::make_pair(true, std::string()));

    const std::string sameText = SettingInfo::valueOf("shred_sameFile_text");
    struct Case {
        fs::path item;
        bool added;
        std::string message;
    };
    // The order matters: each row meets the list as the rows before left it. The first adds notes,
    // which is why the second is refused as a duplicate.
    const Case cases[] = {
        {notes, true, ""},                // a leading part of a chosen folder's name only
        {notes, false, sameText},         // twice
        {notesOld, false, sameText},      // a folder twice
        {inner, false, overlapMessage()}, // inside a chosen folder
        {notesOld / "sub", false, overlapMessage()},
        {home / "Documents", false, overlapMessage()}, // around a chosen folder and a chosen file
        {percent, true, ""},
        {home / "missing.txt", false, mac(home) + "/missing.txt isn't exist"},
        {home / "link-to-file", false, mac(home) + "/link-to-file is a link and can't be shredded"},
        {home / "link-to-folder", false, mac(home) + "/link-to-folder is a link and can't be shredded"},
        {outside, false, ShredService::outsideHomeMessage()},
        {home / "Deep/shared/theirs.txt", false, ShredService::outsideHomeMessage()}, // out through a link
        {home, false, "The home folder itself cannot be shredded."},
        {temp.path() / "Users", false, ShredService::outsideHomeMessage()},
    };
    for (const Case& c : cases) {
        const auto before = ShredService::counts();
        const auto [added, message] = add(c.item);
        EXPECT_EQ(added, c.added) << c.item;
        EXPECT_EQ(message, c.message) << c.item;
        if (!c.added) {
            EXPECT_EQ(ShredService::counts(), before) << c.item << ": a refusal changes nothing";
        }
    }
    EXPECT_EQ(ShredService::outsideHomeMessage(),
              "You can only select files or directories in '" + mac(home) + "'");
    // One form: the URL as the encoder writes it, whatever the name holds.
    EXPECT_EQ(ShredService::shredFile, (std::set<std::string>{fileURL(percent), fileURL(notes)}));
    EXPECT_EQ(ShredService::pathOf(fileURL(percent)), percent.string());
}

TEST_F(ShredServiceTest, AnItemReachedThroughALinkInsideTheHomeIsTakenAtItsRealPath) {
    const fs::path real = write("Real/kept.txt");
    // The link is a folder in the middle of the path. That is allowed while the real place is
    // inside the home; an item that is itself a link is refused.
    fs::create_symlink(home / "Real", home / "Via");
    EXPECT_TRUE(add(home / "Via/kept.txt").first);
    EXPECT_EQ(ShredService::shredFile, std::set<std::string>{fileURL(real)});
    EXPECT_FALSE(add(real).first) << "the same item by another way is chosen already";
}

TEST_F(ShredServiceTest, AChosenFolderListsEveryRegularFileBelowItAndNothingElse) {
    const fs::path top = folder("Pick");
    const fs::path a = write("Pick/a.txt");
    const fs::path hidden = write("Pick/.hidden");
    const fs::path deep = write("Pick/one/two/deep.bin");
    const fs::path inApp = write("Pick/Tool.app/Contents/MacOS/tool");
    // Holds no file, so it adds nothing to the list; the links and the pipe below are no regular
    // files and are left out too, which keeps the target under Elsewhere from being shredded.
    folder("Pick/empty");
    const fs::path elsewhere = write("Elsewhere/target.txt", "keep me");
    fs::create_symlink(elsewhere, top / "to-file");
    fs::create_symlink(home / "Elsewhere", top / "to-folder");
    ::mkfifo((top / "pipe").c_str(), 0600);

    ASSERT_TRUE(add(top).first);
    const std::string key = fileURL(top);
    ASSERT_EQ(ShredService::shredDict.count(key), 1u);
    EXPECT_EQ(key.back(), '/');
    EXPECT_EQ(ShredService::shredDict[key],
              (std::set<std::string>{fileURL(a), fileURL(hidden), fileURL(deep), fileURL(inApp)}));

    const fs::path emptyOne = folder("Nothing");
    ASSERT_TRUE(add(emptyOne).first);
    EXPECT_TRUE(ShredService::shredDict[fileURL(emptyOne)].empty()) << "an empty folder is one row";
    EXPECT_EQ(ShredService::numberOfRows(), 2);
}

TEST_F(ShredServiceTest, RowsAreTheFilesThenTheFoldersAndARowLeavesAsItselfAlone) {
    const fs::path f1 = write("one.txt");
    const fs::path f2 = write("two.txt");
    const fs::path dir = folder("Dir");
    write("Dir/x");
    // The folder is chosen first and still ends up last, as row 2, since files fill rows 0 and 1.
    ASSERT_TRUE(add(dir).first);
    ASSERT_TRUE(add(f2).first);
    ASSERT_TRUE(add(f1).first);
    ASSERT_EQ(ShredService::numberOfRows(), 3);
    EXPECT_EQ(ShredService::entryOfRow(2), fileURL(dir));
    // Three rows are numbered 0 to 2, so 3 and -1 both fall outside and give an empty text.
    EXPECT_EQ(ShredService::entryOfRow(3), "");
    EXPECT_EQ(ShredService::entryOfRow(-1), "");

    ShredService::removeFileOrDirectory(2);
    EXPECT_TRUE(ShredService::shredDict.empty());
    // Which of the two files comes first is left open; the test only needs the removed one to be
    // gone and the other to remain.
    const std::string first = ShredService::entryOfRow(0);
    ShredService::removeFileOrDirectory(0);
    ASSERT_EQ(ShredService::numberOfRows(), 1);
    EXPECT_NE(ShredService::entryOfRow(0), first);
    ShredService::removeFileOrDirectory(5);
    EXPECT_EQ(ShredService::numberOfRows(), 1);
    EXPECT_TRUE(fs::exists(f1) && fs::exists(f2) && fs::exists(dir)) << "nothing on disk is touched";
}

TEST_F(ShredServiceTest, ARunSendsEveryFileAsAURLStringIncludingOnesAddedAfterTheChoice) {
    const fs::path file = write("single 100%.txt", "12345");
    const fs::path dir = folder("Dir");
    const fs::path x = write("Dir/x", "xx");
    const fs::path y = write("Dir/sub/y", "yyy");
    const fs::path emptyOne = folder("Empty");
    ASSERT_TRUE(add(file).first);
    ASSERT_TRUE(add(dir).first);
    ASSERT_TRUE(add(emptyOne).first);
    // Written after the folder was chosen, so only a fresh walk at the start of the run can find
    // it.
    const fs::path late = write("Dir/late.txt", "1234567");

    ShredStandIn warden;
    auto reports = run();
    ASSERT_EQ(warden.sent().size(), 1u);
    // One request carries the whole run. Comparing as a set leaves the order open, so the count
    // below is what shows that none is sent twice.
    const std::vector<std::string> sent = warden.sent()[0];
    EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()),
              (std::set<std::string>{fileURL(file), fileURL(x), fileURL(y), fileURL(late)}));
    EXPECT_EQ(sent.size(), 4u) << "each file once, no folder";
    EXPECT_EQ(ShredService::shredFilePathAndSize[fileURL(file)], 5);
    EXPECT_EQ(ShredService::shredFilePathAndSize[fileURL(late)], 7);
    EXPECT_EQ(ShredService::shredDict[fileURL(dir)].count(fileURL(late)), 1u)
        << "the folder's list is walked again";

    const ShredService::Outcome outcome = ShredService::settle(reports->processedUrls);
    EXPECT_EQ(outcome.freedItems, 4);
    EXPECT_EQ(outcome.freedBytes, 5 + 2 + 3 + 7);
    EXPECT_TRUE(outcome.left.empty());
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_FALSE(fs::exists(emptyOne));
    EXPECT_EQ(ShredService::numberOfRows(), 0);
    EXPECT_TRUE(ShredService::shred.empty());
}

TEST_F(ShredServiceTest, ARunWithNothingToOverwriteEndsAtOnceAndRemovesItsEmptyFolders) {
    // The chosen folder holds only another empty folder, so there is no file to send and removal
    // has to reach the nested one as well.
    const fs::path emptyOne = folder("Empty/inner");
    ASSERT_TRUE(add(home / "Empty").first);
    ShredStandIn warden;
    auto reports = run();
    // With no file there is no request at all; the end is reported as a success without Warden
    // taking part.
    EXPECT_TRUE(warden.sent().empty());
    ASSERT_EQ(reports->finishes.size(), 1u);
    EXPECT_TRUE(reports->finishes[0].first);
    const auto outcome = ShredService::settle(reports->processedUrls);
    EXPECT_EQ(outcome.freedItems, 0);
    EXPECT_FALSE(fs::exists(home / "Empty"));
}

// Only what Warden reported processed is freed; what failed, or was never reported, stays chosen
// with its folder on disk.
TEST_F(ShredServiceTest, OnlyWhatWardenReportedProcessedCountsAndTheRestStaysOnTheList) {
    const fs::path good = write("good.txt", "1234");
    const fs::path bad = write("bad.txt", "12");
    const fs::path keptDir = folder("Kept");
    const fs::path stuck = write("Kept/stuck", "123");
    const fs::path goneDir = folder("Gone");
    write("Gone/g", "1");
    for (const fs::path& p : {good, bad, keptDir, goneDir})
        ASSERT_TRUE(add(p).first);
    // The two files named here fail and stay on disk; stuck holds back its whole folder.
    ShredStandIn warden({fileURL(bad), fileURL(stuck)});
    auto reports = run();
    ASSERT_EQ(reports->finishes.size(), 1u);
    EXPECT_EQ(reports->finishes[0].second.size(), 2u);

    // Freed are good.txt with 4 bytes and Gone/g with 1. Kept is left as a folder, not as the file
    // inside it, because what is listed are the user's choices.
    const auto outcome = ShredService::settle(reports->processedUrls);
    EXPECT_EQ(outcome.freedItems, 2);
    EXPECT_EQ(outcome.freedBytes, 4 + 1);
    EXPECT_EQ(std::set<std::string>(outcome.left.begin(), outcome.left.end()),
              (std::set<std::string>{fileURL(bad), fileURL(keptDir)}));
    EXPECT_EQ(ShredService::shredFile, std::set<std::string>{fileURL(bad)});
    EXPECT_EQ(ShredService::shredDict.count(fileURL(keptDir)), 1u);
    EXPECT_TRUE(fs::exists(stuck));
    EXPECT_FALSE(fs::exists(goneDir));

    // A request that was lost reports nothing processed: nothing is freed and nothing removed.
    const fs::path lost = folder("Lost");
    write("Lost/l", "1");
    ASSERT_TRUE(add(lost).first);
    ShredService::setWardenShredFiles(
        [](const std::vector<std::string>& urls, const std::vector<std::string>&,
           const std::shared_ptr<DeleteFilesProgressProtocol>& d) { d->finished(false, urls); });
    auto lostReports = run();
    const auto lostOutcome = ShredService::settle(lostReports->processedUrls);
    EXPECT_EQ(lostOutcome.freedItems, 0);
    EXPECT_TRUE(fs::exists(lost / "l"));
    EXPECT_EQ(ShredService::shredDict.count(fileURL(lost)), 1u);
}

// A file with other names (hard links, as a backup or a local clone makes them) would lose its
// contents under the names never picked: it is never sent, it stays, and its row says why.
TEST_F(ShredServiceTest, AFileWithOtherNamesIsNeverSentAndItsRowSaysWhy) {
    const fs::path contract = write("Documents/contract.pdf", "signed");
    fs::create_directories(home / "Backup");
    fs::create_hard_link(contract, home / "Backup/contract.pdf");
    const fs::path letters = folder("Letters");
    const fs::path linkedLetter = write("Letters/a.txt", "kept");
    fs::create_hard_link(linkedLetter, home / "Backup/a.txt");
    const fs::path plainLetter = write("Letters/b.txt", "gone");
    const fs::path twice = folder("Twice");
    for (const char* name : {"x", "y"}) {
        const fs::path p = write(std::string("Twice/") + name, name);
        fs::create_hard_link(p, home / "Backup" / name);
    }
    const fs::path single = write("single.txt", "1");
    for (const fs::path& p : {contract, letters, twice, single})
        ASSERT_TRUE(add(p).first) << p;

    EXPECT_EQ(ShredService::heldBackMessage(fileURL(contract)),
              "Not shredded: this file has other names (hard links)");
    EXPECT_EQ(ShredService::heldBackMessage(fileURL(letters)),
              "Not shredded: 1 file here has other names (hard links)");
    EXPECT_EQ(ShredService::heldBackMessage(fileURL(twice)),
              "Not shredded: 2 files here have other names (hard links)");
    EXPECT_EQ(ShredService::heldBackMessage(fileURL(single)), "");

    ShredStandIn warden;
    auto reports = run();
    ASSERT_EQ(warden.sent().size(), 1u);
    const std::vector<std::string> sent = warden.sent()[0];
    EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()),
              (std::set<std::string>{fileURL(plainLetter), fileURL(single)}));
    // Letters has its plain file shredded and stays for the linked one, so it counts in both freed
    // and left.
    const auto outcome = ShredService::settle(reports->processedUrls);
    EXPECT_EQ(outcome.freedItems, 2);
    EXPECT_EQ(std::set<std::string>(outcome.left.begin(), outcome.left.end()),
              (std::set<std::string>{fileURL(contract), fileURL(letters), fileURL(twice)}));
    EXPECT_EQ(ShredService::numberOfRows(), 3);
    // Both names of the contract must survive, and the read below shows that the shared contents
    // were not overwritten either.
    for (const char* kept : {"Backup/contract.pdf", "Documents/contract.pdf", "Letters/a.txt", "Twice/x"})
        EXPECT_TRUE(fs::exists(home / kept)) << kept;
    std::ifstream backup(home / "Backup/contract.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(backup), {}), "signed");
    EXPECT_FALSE(fs::exists(plainLetter));
}

// A folder mounted inside a picked folder holds files that live elsewhere, the user's Documents
// here: none of them is sent to Warden, the picked folder's row says why, the console names the
// folder left out, and the picked folder stays once its own files are shredded.
TEST_F(ShredServiceTest, AFolderMountedInsideAPickedFolderIsNeverWalked) {
    // Mounting needs a namespace of its own; where none can be entered the test ends here without
    // checking anything.
    if (!mountnamespace::enter()) return;
    const fs::path thesis = write("Documents/thesis.docx", "years of work");
    const fs::path old = folder("Old");
    const fs::path notes = write("Old/notes.txt", "old");
    const fs::path mirror = folder("Old/docs-mirror");
    // From here on thesis.docx can also be reached through Old/docs-mirror, so overwriting it
    // there would destroy the original.
    BindMount mount(home / "Documents", mirror);
    if (!mount.failure().empty()) GTEST_SKIP() << mount.failure();

    // Capturing starts before the add, since the folder is walked both then and by the run, and
    // either may print the notice.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(add(old).first);
    EXPECT_EQ(ShredService::heldBackMessage(fileURL(old)), "Not shredded: 1 folder here is another mount");
    ShredStandIn warden;
    auto reports = run();
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find(HostPaths::unresolve(mirror.string()) + ": it is another mount"),
              std::string::npos)
        << console;
    ASSERT_EQ(warden.sent().size(), 1u);
    EXPECT_EQ(warden.sent()[0], std::vector<std::string>{fileURL(notes)});
    const auto outcome = ShredService::settle(reports->processedUrls);
    EXPECT_EQ(outcome.freedItems, 1);
    // The mount point does not go with the folder's own files, so Old stays listed though
    // notes.txt was freed.
    EXPECT_EQ(outcome.left, std::vector<std::string>{fileURL(old)});
    std::ifstream kept(thesis);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "years of work");
    EXPECT_TRUE(fs::is_directory(mirror));
}

// A file mounted over another name is the file mounted, seen a second time: the thesis mounted
// over an empty view of it in an old folder. Neither the view in a picked folder nor a view
// picked itself is sent to Warden; their rows say why, and the picked folder stays once its own
// files are shredded.
TEST_F(ShredServiceTest, AFileMountedOverANameIsNeverSent) {
    if (!mountnamespace::enter()) return;
    const fs::path thesis = write("Documents/thesis.docx", "years of work");
    const fs::path old = folder("Old");
    const fs::path junk = write("Old/junk.txt", "junk");
    const fs::path inOld = write("Old/thesis-view.docx", "");
    const fs::path picked = write("Desk/thesis-view.docx", "");
    // Two views of one file: one below a chosen folder, one chosen by itself, so that both
    // wordings of the row's message are checked.
    BindMount first(thesis, inOld);
    if (!first.failure().empty()) GTEST_SKIP() << first.failure();
    BindMount second(thesis, picked);
    if (!second.failure().empty()) GTEST_SKIP() << second.failure();

    testing::internal::CaptureStdout();
    ASSERT_TRUE(add(old).first);
    ASSERT_TRUE(add(picked).first);
    EXPECT_EQ(ShredService::heldBackMessage(fileURL(old)), "Not shredded: 1 file here is another mount");
    EXPECT_EQ(ShredService::heldBackMessage(fileURL(picked)), "Not shredded: this file is another mount");
    ShredStandIn warden;
    auto reports = run();
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find(HostPaths::unresolve(inOld.string()) + ": it is another mount"), std::string::npos)
        << console;
    ASSERT_EQ(warden.sent().size(), 1u);
    EXPECT_EQ(warden.sent()[0], std::vector<std::string>{fileURL(junk)});
    const auto outcome = ShredService::settle(reports->processedUrls);
    EXPECT_EQ(outcome.freedItems, 1);
    EXPECT_EQ(std::set<std::string>(outcome.left.begin(), outcome.left.end()),
              (std::set<std::string>{fileURL(old), fileURL(picked)}));
    EXPECT_EQ(ShredService::numberOfRows(), 2);
    std::ifstream kept(thesis);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "years of work");
}

TEST_F(ShredServiceTest, AFileThatReachesAFolderAfterItsRunIsNeitherRemovedNorLost) {
    const fs::path dir = folder("Dir");
    write("Dir/a", "1");
    ASSERT_TRUE(add(dir).first);
    ShredStandIn warden;
    auto reports = run();
    // Written between the end of the run and the settling. The folder is then no longer empty,
    // though every file of the run was reported processed.
    const fs::path late = write("Dir/after-the-run", "new");
    const auto outcome = ShredService::settle(reports->processedUrls);
    EXPECT_TRUE(fs::exists(late));
    EXPECT_EQ(outcome.left, std::vector<std::string>{fileURL(dir)});
    EXPECT_EQ(ShredService::shredDict.count(fileURL(dir)), 1u);
}

TEST_F(ShredServiceTest, CleanDirectoryKeepsTheNamedFoldersAndReportsWhatItCouldNotRemove) {
    const fs::path a = folder("A");
    const fs::path b = folder("B");
    ASSERT_TRUE(add(a).first);
    ASSERT_TRUE(add(b).first);
    // The argument names the folders to keep. A is passed over, so it is not in the answer, which
    // lists only what could not be removed.
    EXPECT_TRUE(ShredService::cleanDirectory(std::vector<std::string>{fileURL(a)}).empty());
    EXPECT_TRUE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(ShredService::shredDict.count(fileURL(a)), 1u);

    // A folder this user may not take from its parent stays on disk and on the list.
    const fs::path locked = folder("Locked");
    // Taking Held away changes its parent, so write permission on Locked decides, not on Held.
    const fs::path held = folder("Locked/Held");
    ASSERT_TRUE(add(held).first);
    unprivileged::share(temp.path(), home, true);
    ::chmod(locked.c_str(), 0555);
    std::vector<std::string> kept;
    {
        // The mode bits would not stop root, so the call runs as an ordinary user; the scope ends
        // before the mode is set back.
        unprivileged::Scope asUser;
        kept = ShredService::cleanDirectory(std::vector<std::string>{fileURL(a)});
    }
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(kept, std::vector<std::string>{fileURL(held)});
    EXPECT_TRUE(fs::exists(held));
    EXPECT_EQ(ShredService::shredDict.count(fileURL(held)), 1u);
}

// Once its files are shredded, a chosen folder is removed only while it is the folder picked:
// another one put at its name since, though it holds no file, stays on disk and on the list.
TEST_F(ShredServiceTest, AChosenFolderIsRemovedOnlyWhileItIsTheOnePicked) {
    ShredStandIn warden;
    const fs::path box = folder("Box");
    write("Box/x", "1");
    ASSERT_TRUE(add(box).first);
    auto reports = run();
    // The picked folder moves away and another takes its name. That one holds no file, only a
    // subfolder, so a check for files by name alone would let it be removed.
    fs::rename(box, home / "Box-moved");
    folder("Other/keep");
    fs::rename(home / "Other", box);
    const auto outcome = ShredService::settle(reports->processedUrls);
    EXPECT_TRUE(fs::exists(box / "keep")) << "another folder at the chosen one's name was removed";
    EXPECT_EQ(outcome.left, std::vector<std::string>{fileURL(box)});
    EXPECT_EQ(ShredService::shredDict.count(fileURL(box)), 1u);
}

TEST_F(ShredServiceTest, SizesAreAFilesLengthAFoldersTotalAndZeroForNothing) {
    const fs::path f = write("f", "123456");
    write("d/a", "12");
    write("d/b/c", "123");
    EXPECT_EQ(ShredService::getSize(URL::fileURLWithPath(f.string())), 6);
    EXPECT_EQ(ShredService::getSize(URL::fileURLWithPath((home / "d").string())), 5);
    EXPECT_EQ(ShredService::getSize(URL::fileURLWithPath((home / "none").string(), false)), 0);
}

} // namespace

namespace {

// The figures of a run's end, from what Warden reported: one list of a 10-byte file, a 20-byte
// file and a folder of a 1-byte and a 2-byte file, settled after each answer below.
TEST_F(ShredServiceTest, TheFreedFiguresCountOnlyWhatWasReportedProcessed) {
    struct Case {
        const char* what;
        std::vector<std::string> processed; // relative to the home; "~" marks the plain-path form
        std::vector<std::string> goneAnyway;
        std::int64_t items;
        std::int64_t bytes;
        // Rows left on the list, where a folder is one row whatever it still holds.
        std::size_t left;
        bool folderRemoved;
    };
    // In the third case the freed bytes are 10 + 20 + 1 = 31; Dir/two was not reported, so the
    // folder stays as the one row left. In the last, ten is gone from disk without a report, so it
    // leaves the list but only 20 + 1 + 2 = 23 bytes count.
    const Case cases[] = {
        {"all reported", {"ten", "twenty", "Dir/one", "Dir/two"}, {}, 4, 33, 0, true},
        {"reported in the plain-path form", {"~ten", "~twenty", "~Dir/one", "~Dir/two"}, {}, 4, 33, 0, true},
        {"a file of the folder failed", {"ten", "twenty", "Dir/one"}, {}, 3, 31, 1, false},
        {"a chosen file failed", {"twenty", "Dir/one", "Dir/two"}, {}, 3, 23, 1, true},
        {"nothing reported: a lost request", {}, {}, 0, 0, 3, false},
        {"failed but gone by the end: off the list, not freed",
         {"twenty", "Dir/one", "Dir/two"},
         {"ten"},
         3,
         23,
         0,
         true},
    };
    for (const Case& c : cases) {
        clearList();
        fs::remove_all(home / "Dir");
        const fs::path ten = write("ten", std::string(10, 'x'));
        const fs::path twenty = write("twenty", std::string(20, 'x'));
        write("Dir/one", "1");
        write("Dir/two", "22");
        ASSERT_TRUE(add(ten).first && add(twenty).first && add(home / "Dir").first);
        // Ends the run without touching a file, so the test itself can decide below what was
        // processed and what is gone.
        ShredService::setWardenShredFiles(
            [](const std::vector<std::string>& urls, const std::vector<std::string>&,
               const std::shared_ptr<DeleteFilesProgressProtocol>& d) { d->finished(false, urls); });
        // The reports are dropped; the run is made so that the listed files and their sizes are
        // recorded before the settling.
        run();
        std::set<std::string> processed;
        for (const std::string& p : c.processed) {
            // A leading ~ picks the plain path and is cut off; without it the item is turned into
            // a file URL. Both forms must match the same listed entry.
            const bool plain = p.front() == '~';
            const fs::path item = home / (plain ? p.substr(1) : p);
            processed.insert(plain ? item.string() : fileURL(item));
            fs::remove(item);
        }
        for (const std::string& p : c.goneAnyway)
            fs::remove(home / p);
        const auto outcome = ShredService::settle(processed);
        EXPECT_EQ(outcome.freedItems, c.items) << c.what;
        EXPECT_EQ(outcome.freedBytes, c.bytes) << c.what;
        EXPECT_EQ(outcome.left.size(), c.left) << c.what;
        EXPECT_EQ(!fs::exists(home / "Dir"), c.folderRemoved) << c.what;
        EXPECT_EQ(ShredService::numberOfRows(), static_cast<std::int64_t>(c.left)) << c.what;
    }
    // The callback is static too, so the lambda would otherwise stay in place for the tests after
    // this.
    ShredService::setWardenShredFiles(nullptr);
}

// A run hands Warden each file with what it is: a file picked by itself as it is now, while it is
// still the one picked, and as it was picked once another file took its name (so Warden leaves
// that one); a folder's files with the folder as it was picked and how far below it they lie.
TEST_F(ShredServiceTest, ARunHandsWardenEachFileWithWhatItIsAndWhereItWasListedFrom) {
    ShredStandIn warden({fileURL(home / "replaced.txt")});
    const fs::path kept = write("kept.txt", "12345");
    const fs::path replaced = write("replaced.txt", "old");
    const fs::path box = folder("Box");
    const fs::path x = write("Box/x", "1"), y = write("Box/sub/y", "22");
    ASSERT_TRUE(add(kept).first && add(replaced).first && add(box).first);
    // Taken right after the choice and before the changes below, so these are the stamps the
    // service should have recorded when picking.
    const ItemStamp boxPicked = listedStamp(box), replacedPicked = listedStamp(replaced);
    // The same file, only longer: its size and dates change but it is still the one picked, so the
    // run must send its present stamp.
    std::ofstream(kept, std::ios::app) << "678";
    // Renaming puts a different file under the picked name; the stamp sent must still be the
    // picked file's, not the newcomer's.
    fs::rename(write("newcomer.txt", "new"), replaced);
    // The fake Warden removes what it is sent.
    const ItemStamp keptNow = listedStamp(kept), xNow = listedStamp(x), yNow = listedStamp(y);
    run();

    const auto sent = warden.lastStamps();
    const auto stampOf = [&](const fs::path& p) {
        // No entry and a text that does not parse both come back empty; the assertion in the loop
        // fails on either.
        const auto found = sent.find(fileURL(p));
        return found == sent.end() ? std::nullopt : ShredStamp::fromText(found->second);
    };
    struct Case {
        const char* what;
        fs::path file;
        ShredStamp expected;
    };
    // Depth counts from the picked folder: Box/x lies 1 below it, Box/sub/y 2. Files picked by
    // themselves carry no folder.
    const Case cases[] = {
        {"a picked file, written to since", kept, ShredStamp{keptNow, std::nullopt}},
        {"another file at a picked file's name", replaced, ShredStamp{replacedPicked, std::nullopt}},
        {"a file in the picked folder", x, ShredStamp{xNow, ShredStamp::Below{1, boxPicked}}},
        {"a file below the picked folder", y, ShredStamp{yNow, ShredStamp::Below{2, boxPicked}}},
    };
    EXPECT_EQ(sent.size(), std::size(cases));
    for (const Case& c : cases) {
        const std::optional<ShredStamp> stamp = stampOf(c.file);
        ASSERT_TRUE(stamp) << c.what << ": sent without a stamp that reads";
        EXPECT_EQ(*stamp, c.expected) << c.what;
    }
}

// A second run counts only its own entries, though the sizes of the first stay recorded.
TEST_F(ShredServiceTest, TwoRunsInARowCountEachOnlyItsOwnEntries) {
    ShredStandIn warden;
    ASSERT_TRUE(add(write("first", "12345")).first);
    auto one = run();
    EXPECT_EQ(ShredService::settle(one->processedUrls).freedBytes, 5);
    ASSERT_TRUE(add(write("second", "12")).first);
    // The first file was shredded and left the list when settled, so this run has one file, and
    // the result must be 2 bytes and not 7.
    auto two = run();
    const auto outcome = ShredService::settle(two->processedUrls);
    EXPECT_EQ(outcome.freedItems, 1);
    EXPECT_EQ(outcome.freedBytes, 2);
}

} // namespace
