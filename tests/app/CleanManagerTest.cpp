/*
 * Steps a CleanManager through a clean by hand, with the test answering in Warden's place. Lists
 * go in through handOff() and handOffAfter(), loopDidFinish() says that the loop is over, and
 * processed(), finished() and installFail() bring the answers. One list is out at a time, and its
 * answer lets the next one go. Results reach the recording screen through the main queue, so
 * MainQueue::drain() has to run before the screen is looked at.
 */
#include "app/CleanManager.hpp"

#include "tests/app/CleanSupport.hpp"
#include "tests/app/ModuleTableSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace cleansupport;
using namespace moduletable;

TEST(CleanManagerTest, NewRecordHoldsWhatItWasGiven) {
    auto screen = std::make_shared<RecordingScreen>();
    CleanManager m(4, 3, screen);
    EXPECT_EQ(m.moduleIndex, 4);
    EXPECT_EQ(m.totalCategoryNumer, 3);
    EXPECT_EQ(m.cleanService, screen);
    EXPECT_EQ(m.cleanNumber, 0);
    EXPECT_EQ(m.commonCleanFileNumber + m.commonCleanFileSize + m.helperFileNumber + m.helperFileSize, 0);
    EXPECT_TRUE(m.allFilePathAndSize.empty());
    EXPECT_TRUE(m.commonCleanRemoveFolderDict.empty() && m.commonCleanChildrenRemoveFolderDict.empty() &&
                m.wardenRemoveFolderDict.empty() && m.wardenChildrenRemoveFolderDict.empty());
}

TEST(CleanManagerTest, InstallErrorMessages) {
    struct Case {
        const char* code;
        const char* message;
    };
    // The whole text must be a number. A leading plus is accepted, but a second sign, a trailing
    // space or a value too large to hold gives the unknown message, as does a number without an
    // entry, such as 1004.
    const Case cases[] = {
        {"1000", "A failure when referencing a bundle that doesn't exist"},
        {"1001", "A failure when trying to get the SecStaticCode for a bundle, but it is unsigned"},
        {"1002", "Unknown failure when calling SecStaticCodeCreateWithPath"},
        {"1003", "Unknown failure when calling SecCodeCopySigningInformation for a bundle"},
        {"1010", "Failure when calling SMJobBless"},
        {"1020", "Authorization was denied by the system when asking a user for authorization"},
        {"1021", "The user canceled a prompt for authorization"},
        {"+1021", "The user canceled a prompt for authorization"},
        {"1022", "Unable to prompt the user (interaction disallowed)"},
        {"1023", "Unknown failure when prompting the user for authorization"},
        {"1004", "Unkown Error!"},
        {"abc", "Unkown Error!"},
        {"", "Unkown Error!"},
        {"-", "Unkown Error!"},
        {"+-1021", "Unkown Error!"},
        {"1021 ", "Unkown Error!"},
        {"99999999999999999999", "Unkown Error!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanManager::installErrorMessage(c.code), c.message) << c.code;
}

TEST(CleanManagerTest, ProgressCarriesTheSizeTheTreeGave) {
    auto screen = std::make_shared<RecordingScreen>();
    auto m = std::make_shared<CleanManager>(2, 1, screen);
    // The size shown comes from this map and not from the second argument of processed(): 0 is
    // passed here and 4096 is shown. A path the map lacks shows 0, even when 77 is passed.
    m->allFilePathAndSize["file:///a"] = 4096;
    m->processed("file:///a", 0);
    m->processed("file:///unknown", 77);
    MainQueue::drain();
    ASSERT_EQ(screen->progresses.size(), 2u);
    EXPECT_EQ(screen->progresses[0], std::make_pair(std::string("file:///a"), std::int64_t{4096}));
    EXPECT_EQ(screen->progresses[1], std::make_pair(std::string("file:///unknown"), std::int64_t{0}));
    EXPECT_FALSE(screen->offMain);
}

namespace {

// Takes the lists the record sends and answers nothing: the test answers for Warden.
class SentLists {
public:
    // The hook holds a pointer to this object, so the object must outlive its use. The destructor
    // takes the hook away again.
    SentLists() {
        ModuleCleanService::setWardenDeleteFiles([this](const std::vector<std::string>& urls,
                                                        const std::shared_ptr<DeleteFilesProgressProtocol>&) {
            std::lock_guard guard(mutex_);
            lists_.push_back(urls);
        });
    }
    ~SentLists() { ModuleCleanService::setWardenDeleteFiles(nullptr); }
    // Gives a copy made under the lock, so the caller can read it while more lists arrive.
    std::vector<std::vector<std::string>> lists() {
        std::lock_guard guard(mutex_);
        return lists_;
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<std::string>> lists_;
};

} // namespace

// Two lists handed over: they go to Warden one after the other. The first fails one item that is
// still on disk, the second succeeds and ends the clean. The end carries every failed item, and
// nothing failed counts as freed.
TEST(CleanManagerTest, EveryListCountsInTheEnd) {
    TempRoot root;
    table();
    setCategories(2, {category(1, {}), category(1, {})});
    // A real file, because a failed item counts as failed only while it is still on disk.
    const std::string y = URL::fileURLWithPath(root.writeFile("/y", 5).string()).absoluteString();
    SentLists sent;
    auto screen = std::make_shared<RecordingScreen>();
    auto m = std::make_shared<CleanManager>(2, 2, screen);
    // Stands for what the clean removed itself before Warden's part. The end adds Warden's figures
    // to it.
    m->commonCleanFileNumber = 3;
    m->commonCleanFileSize = 300;
    m->handOff(0, {{"file:///x", 1000}, {y, 2000}});
    m->handOff(1, {{"file:///z", 4000}});
    m->loopDidFinish();
    // The second list waits, although both were handed over before the loop ended.
    EXPECT_EQ(sent.lists().size(), 1u);
    m->finished(false, {y});
    MainQueue::drain();
    // The first answer does not end the clean while another list is outstanding.
    EXPECT_TRUE(screen->dones.empty());
    ASSERT_EQ(sent.lists().size(), 2u);
    EXPECT_EQ(sent.lists()[1], std::vector<std::string>{"file:///z"});
    m->finished(true, {});
    MainQueue::drain();
    ASSERT_EQ(screen->dones.size(), 1u);
    EXPECT_FALSE(screen->dones[0].result);
    EXPECT_EQ(screen->dones[0].errorFiles, std::vector<std::string>{y});
    // Three files from before plus x and z make 5, and 300 + 1000 + 4000 makes 5300. The 2000 of y
    // is left out because it failed.
    EXPECT_EQ(screen->dones[0].number, 5);
    EXPECT_EQ(screen->dones[0].size, 5300);
    // Late reports end nothing more.
    m->finished(true, {});
    m->installFail("1021");
    MainQueue::drain();
    EXPECT_EQ(screen->dones.size(), 1u);
    EXPECT_TRUE(screen->installErrors.empty());
}

// What Warden reports as failed but is gone by the end was removed, only not by that list: it
// leaves the results and is not counted again. A failure that names no item of the list, or an
// item the list reported processed, counts against nothing.
TEST(CleanManagerTest, FailuresAreJudgedByTheirListAndTheDisk) {
    TempRoot root;
    table();
    setCategories(2, {category(1, {})});
    const std::string kept = URL::fileURLWithPath(root.writeFile("/kept", 5).string()).absoluteString();
    const std::string gone = URL::fileURLWithPath((root / "/gone").string(), false).absoluteString();
    const std::string done = URL::fileURLWithPath((root / "/done").string(), false).absoluteString();
    SentLists sent;
    auto screen = std::make_shared<RecordingScreen>();
    auto m = std::make_shared<CleanManager>(2, 1, screen);
    // The sizes 1, 10 and 100 let the total tell which items were counted.
    m->handOff(0, {{kept, 1}, {gone, 10}, {done, 100}});
    m->loopDidFinish();
    m->processed(done, 0);
    m->finished(false, {kept, gone, done, "file:///not-in-this-list"});
    MainQueue::drain();
    ASSERT_EQ(screen->dones.size(), 1u);
    EXPECT_FALSE(screen->dones[0].result);
    EXPECT_EQ(screen->dones[0].errorFiles, std::vector<std::string>{kept});
    EXPECT_EQ(screen->dones[0].number, 1);
    // Only the processed item counts. The one that was gone adds neither its 10 bytes nor a file.
    EXPECT_EQ(screen->dones[0].size, 100);
    EXPECT_EQ(m->wardenFailedFiles, std::set<std::string>{kept});
    // The item that was gone is entered as removed all the same, which keeps it out of the
    // failures.
    EXPECT_EQ(m->wardenRemovedFiles, (std::set<std::string>{gone, done}));
}

// A category's further list waits for an item of the list before it: it goes once Warden has
// removed that item, and is left whole, its items failed, while Warden did not remove it: the item
// is still on disk, or it went elsewhere before Warden came to it. The category ends with its last
// list, so the clean ends after every list of every category.
TEST(CleanManagerTest, AListThatWaitsForAnItemGoesOnlyOnceWardenRemovedTheItem) {
    enum class First { removed, left, movedAway };
    for (const First first : {First::removed, First::left, First::movedAway}) {
        const bool firstRemoved = first == First::removed;
        const int label = static_cast<int>(first);
        TempRoot root;
        table();
        setCategories(2, {category(1, {}), category(1, {})});
        const fs::path bundle = root.writeFile("/Applications/Tool.app/Contents/MacOS/tool", 5);
        const std::string app =
            URL::fileURLWithPath((root / "/Applications/Tool.app").string(), true).absoluteString();
        const std::string data = URL::fileURLWithPath(root.writeFile("/data", 7).string()).absoluteString();
        SentLists sent;
        auto screen = std::make_shared<RecordingScreen>();
        auto m = std::make_shared<CleanManager>(2, 2, screen);
        // The false says that category 0 has a further list to come, so this one does not end it.
        m->handOff(0, {{app, 1000}}, {}, false);
        // Waits for the app: its data may go only after Warden has removed the app itself.
        m->handOffAfter(0, {{data, 10}}, {}, app);
        m->handOff(1, {{"file:///other", 100}});
        m->loopDidFinish();
        ASSERT_EQ(sent.lists().size(), 1u) << label;
        if (firstRemoved) {
            // The bundle really has to go, since the disk is looked at as well as Warden's report.
            fs::remove_all(root / "/Applications/Tool.app");
            m->processed(app, 0);
        } else if (first == First::movedAway) {
            fs::create_directories(root / "/Users/Moved");
            // The app's old path is now empty without Warden having removed anything, which must
            // not release the waiting list.
            fs::rename(root / "/Applications/Tool.app", root / "/Users/Moved/Tool.app");
        }
        m->finished(firstRemoved, firstRemoved ? std::vector<std::string>{} : std::vector<std::string>{app});
        MainQueue::drain();
        EXPECT_TRUE(screen->dones.empty()) << label;
        const auto lists = sent.lists();
        ASSERT_EQ(lists.size(), 2u) << label;
        // With the app removed, its data is sent next. Otherwise that list is passed over and the
        // next category's goes out.
        EXPECT_EQ(lists[1],
                  firstRemoved ? std::vector<std::string>{data} : std::vector<std::string>{"file:///other"})
            << label;
        m->finished(true, {});
        MainQueue::drain();
        // Only this case has a third list, since the data took the second turn.
        if (firstRemoved) {
            EXPECT_TRUE(screen->dones.empty());
            ASSERT_EQ(sent.lists().size(), 3u);
            m->finished(true, {});
            MainQueue::drain();
        }
        ASSERT_EQ(screen->dones.size(), 1u) << label;
        EXPECT_EQ(screen->dones[0].result, firstRemoved) << label;
        std::vector<std::string> failed;
        // Left in place, the app fails together with the data that waited for it. Moved away, it
        // is no longer on disk at its path, so only the data is reported.
        if (first == First::left) failed = {app, data};
        if (first == First::movedAway) failed = {data};
        EXPECT_EQ(screen->dones[0].errorFiles, failed) << label;
        // App, data and the other file make 3. When the app was not removed, only the other file
        // counts.
        EXPECT_EQ(screen->dones[0].number, firstRemoved ? 3 : 1) << label;
        EXPECT_EQ(fs::exists(bundle), first == First::left) << label;
    }
}

// Warden cannot be installed: the clean ends then, once, and the lists still waiting are never
// sent, so the user meets one administrator prompt per clean.
TEST(CleanManagerTest, AnInstallationFailureEndsTheCleanOnce) {
    table();
    setCategories(2, {category(1, {}), category(1, {}), category(1, {})});
    SentLists sent;
    auto screen = std::make_shared<RecordingScreen>();
    auto m = std::make_shared<CleanManager>(2, 3, screen);
    m->commonCleanFileNumber = 2;
    m->commonCleanFileSize = 20;
    m->handOff(0, {{"file:///a", 1}});
    m->handOff(1, {{"file:///b", 2}});
    m->loopDidFinish();
    m->installFail("1021");
    // Handed over after the failure, so it must not be sent either.
    m->handOff(2, {{"file:///c", 3}});
    // An answer that arrives after the failure must not bring a normal end on top of it.
    m->finished(true, {});
    MainQueue::drain();
    EXPECT_EQ(sent.lists().size(), 1u);
    EXPECT_TRUE(screen->dones.empty());
    ASSERT_EQ(screen->installErrors.size(), 1u);
    EXPECT_EQ(screen->installErrors[0].message, "The user canceled a prompt for authorization");
    // Only what was removed without Warden is reported: 2 files and 20 bytes.
    EXPECT_EQ(screen->installErrors[0].number, 2);
    EXPECT_EQ(screen->installErrors[0].size, 20);
    EXPECT_EQ(m->cleanNumber, 0);
}

TEST(CleanManagerTest, InstallFailureWaitsForTheLoop) {
    table();
    setCategories(2, {category(1, {node(0, 5, 1)})});
    SentLists sent;
    auto screen = std::make_shared<RecordingScreen>();
    auto m = std::make_shared<CleanManager>(2, 1, screen);
    m->handOff(0, {{"file:///a", 1}});
    // The failure arrives while the loop is still running. It is held back, because the figures it
    // has to carry are not complete yet.
    m->installFail("1010");
    MainQueue::drain();
    EXPECT_TRUE(screen->installErrors.empty());
    {
        // The removal lists and counters are shared with the record's own work, so they are
        // changed under its mutex. The block ends before loopDidFinish() so that the mutex is free
        // again.
        std::lock_guard guard(m->mutex);
        // Marks the file at position 0 of category 0 as removed.
        m->commonCleanRemoveFolderDict[0] = {0};
        m->commonCleanFileNumber = 1;
        m->commonCleanFileSize = 5;
    }
    m->loopDidFinish();
    MainQueue::drain();
    ASSERT_EQ(screen->installErrors.size(), 1u);
    EXPECT_EQ(screen->installErrors[0].message, "Failure when calling SMJobBless");
    // The file counted after the failure came in is included, since the report is made only when
    // the loop ends.
    EXPECT_EQ(screen->installErrors[0].number, 1);
    // What was already removed leaves the table even though the installation failed.
    EXPECT_TRUE(table()[2].categories->at(0).files.empty());
}
