// The Shredder from end to end: an ordinary user's list of a folder, a file and a file of root's
// inside the home goes through Courier to Warden, installed by the kit and started on demand by
// the launchd stand-in. The test keeps a second name of the user's two files where the user
// cannot reach it, and a descriptor open on root's file (a second name would make Warden leave it
// alone), so the blocks Warden overwrote can be read after the names in the home are gone, and a
// file put into the chosen folder after it was chosen must be shredded too.

#include "app/CleanProtocol.hpp"
#include "app/Shredder/ShredService.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/URL.hpp"
#include "tests/e2e/CleanChain.hpp"
#include "tests/support/ChildRun.hpp"
#include "tests/support/NameTrader.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <linux/falloc.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace cleanchain;

namespace {

// The same below the test's root and in the child, which finds the root through TIDVEL_ROOT.
const char* const kFolder = "Old Letters";
const char* const kDiary = "diary.txt";
const char* const kRootOwned = "system.log";
const char* const kLate = "Old Letters/written later.txt";

std::string homeOfNobody() {
    const passwd* nobody = ::getpwuid(unprivileged::uid);
    return nobody && nobody->pw_dir && *nobody->pw_dir ? nobody->pw_dir : "/nonexistent";
}

// What an open descriptor reads from the start: the file's blocks, even once its name is gone.
std::string contents(int fd) {
    std::string s;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0) break;
        s.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return s;
}

// Something no pass of pseudo-random bytes leaves behind.
std::string pattern(std::size_t size, char seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(seed + i % 7);
    return s;
}

class RunRecorder : public CleanProtocol {
public:
    void progress(const std::string&, std::int64_t) override {}
    void showPercent(float) override {}
    void done(bool, const std::vector<std::string>&, std::int64_t, std::int64_t) override {}
    void installErrorAndDeleteFile(const std::string&, std::int64_t, std::int64_t) override {}
    void installFail(const std::string& e) override {
        std::lock_guard lock(m);
        installError = e;
        ended = true;
    }
    void processed(const std::string& url, std::int64_t) override {
        std::lock_guard lock(m);
        done_.insert(url);
    }
    void processing(const std::string& url) override {
        std::lock_guard lock(m);
        // Said of a file already done, it would be no news of the file under way.
        ++(done_.count(url) ? late : underWay[url]);
    }
    void finished(bool, const std::vector<std::string>& errorFiles) override {
        std::lock_guard lock(m);
        failed = errorFiles;
        ended = true;
    }
    bool hasEnded() {
        std::lock_guard lock(m);
        return ended;
    }

    std::mutex m;
    std::set<std::string> done_;
    std::map<std::string, int> underWay;
    int late = 0;
    std::vector<std::string> failed;
    std::string installError;
    bool ended = false;
};

int fail(const std::string& why) {
    std::fprintf(stderr, "shred app side: %s\n", why.c_str());
    return 1;
}

// Tidvel's side, run as a program of its own by the unprivileged user (see the test).
int shredAppSide() {
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    if (!bundle) return fail("no bundle");
    Bundle::setMain(*bundle);
    const fs::path home = std::string(std::getenv("TIDVEL_ROOT")) + homeOfNobody();
    for (const fs::path& item : {home / kFolder, home / kDiary, home / kRootOwned}) {
        const ShredService::Picked picked =
            ShredService::pickedItem(URL::fileURLWithPath(item.string()).absoluteString());
        if (picked.pick != ShredService::Pick::inside)
            return fail("not taken as inside the home: " + item.string());
        if (auto [added, message] = ShredService::addFileOrDict(picked.url); !added) return fail(message);
    }
    std::ofstream(home / kLate) << pattern(3000, 'L');

    auto recorder = std::make_shared<RunRecorder>();
    ShredService::shredWithDelegate(recorder);
    if (!MainQueue::drainUntil([&] { return recorder->hasEnded(); }, std::chrono::milliseconds(120000)))
        return fail("the run did not end");
    if (!recorder->installError.empty()) return fail("Warden: " + recorder->installError);
    if (!recorder->failed.empty()) return fail(std::to_string(recorder->failed.size()) + " entries failed");
    if (ShredService::shred.size() != 5)
        return fail(std::to_string(ShredService::shred.size()) + " entries sent");

    const ShredService::Outcome outcome = ShredService::settle(recorder->done_);
    if (outcome.freedItems != 5) return fail("freed " + std::to_string(outcome.freedItems) + " items of 5");
    if (outcome.freedBytes != 4096 + 8192 + 3000 + 5000 + 700) return fail("freed bytes differ");
    if (!outcome.left.empty()) return fail(std::to_string(outcome.left.size()) + " left on the list");
    if (ShredService::numberOfRows() != 0) return fail("the list is not empty");
    return 0;
}

[[maybe_unused]] const bool shredAppSideAdded = childrun::add("shred-app-side", shredAppSide);

const char* const kSlow = "slow.mov";

// The app side of a shred that takes seconds: Warden says the file is under way while it is,
// unless its owner cut it short meanwhile.
int shredSlowFile(bool mustHearUnderWay) {
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    if (!bundle) return fail("no bundle");
    Bundle::setMain(*bundle);
    const fs::path file = std::string(std::getenv("TIDVEL_ROOT")) + homeOfNobody() + "/" + kSlow;
    const std::string url = URL::fileURLWithPath(file.string()).absoluteString();
    if (auto [added, message] = ShredService::addFileOrDict(url); !added) return fail(message);
    auto recorder = std::make_shared<RunRecorder>();
    ShredService::shredWithDelegate(recorder);
    if (!MainQueue::drainUntil([&] { return recorder->hasEnded(); }, std::chrono::milliseconds(120000)))
        return fail("the run did not end");
    if (!recorder->installError.empty()) return fail("Warden: " + recorder->installError);
    if (!recorder->failed.empty() || !recorder->done_.count(url)) return fail("the file was not shredded");
    if (mustHearUnderWay && recorder->underWay[url] < 1)
        return fail("nothing was heard of the file while it was shredded");
    if (recorder->late != 0) return fail("the file was said to be under way once done");
    return 0;
}

[[maybe_unused]] const bool slowShredAppSideAdded =
    childrun::add("slow-shred-app-side", [] { return shredSlowFile(true); });
[[maybe_unused]] const bool changedShredAppSideAdded =
    childrun::add("changed-shred-app-side", [] { return shredSlowFile(false); });

const char* const kTraded = "W";

// The app side of one round of the trade: picks W/f, says so and waits for the test's word, then
// shreds it. 0 when the file was reported shredded, 2 when it was reported left and stays on the
// list for the screen to name, 1 on any other end.
int tradedShredAppSide() {
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    if (!bundle) return fail("no bundle");
    Bundle::setMain(*bundle);
    const fs::path home = std::string(std::getenv("TIDVEL_ROOT")) + homeOfNobody();
    const std::string url = URL::fileURLWithPath((home / kTraded / "f").string()).absoluteString();
    if (auto [added, message] = ShredService::addFileOrDict(url); !added) return fail(message);
    std::ofstream(home / "picked") << "picked";
    for (int i = 0; !fs::exists(home / "go"); ++i) {
        if (i == 6000) return fail("the test never said go");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto recorder = std::make_shared<RunRecorder>();
    ShredService::shredWithDelegate(recorder);
    if (!MainQueue::drainUntil([&] { return recorder->hasEnded(); }, std::chrono::milliseconds(120000)))
        return fail("the run did not end");
    if (!recorder->installError.empty()) return fail("Warden: " + recorder->installError);
    const bool done = recorder->done_.count(url) != 0;
    const ShredService::Outcome outcome = ShredService::settle(recorder->done_);
    const bool shownLeft = std::find(outcome.left.begin(), outcome.left.end(), url) != outcome.left.end();
    if (done == shownLeft) return fail("the file was reported both shredded and left, or neither");
    return done ? 0 : 2;
}

[[maybe_unused]] const bool tradedShredAppSideAdded =
    childrun::add("traded-shred-app-side", tradedShredAppSide);

class ShredChainTest : public ChainTest {};

// Warden's blocks made slow, so a small file takes seconds.
class SlowShredChainTest : public ChainTest {
protected:
    void SetUp() override {
        ::setenv("TIDVEL_WARDEN_SHRED_BLOCK_MS", "300", 1);
        ChainTest::SetUp();
    }
    void TearDown() override {
        ChainTest::TearDown();
        ::unsetenv("TIDVEL_WARDEN_SHRED_BLOCK_MS");
    }
};

} // namespace

TEST_F(ShredChainTest, AListOfAFolderAFileAndARootOwnedFileIsOverwrittenAndRemoved) {
    const fs::path home = root_ / homeOfNobody();
    const fs::path folder = home / kFolder;
    fs::create_directories(folder / "replies");
    std::ofstream(folder / "first.txt") << pattern(4096, 'a');
    std::ofstream(folder / "replies/second.txt") << pattern(8192, 'b');
    std::ofstream(home / kDiary) << pattern(5000, 'd');
    std::ofstream(home / kRootOwned) << pattern(700, 'r');
    const fs::path untouched = home / "keep me.txt";
    std::ofstream(untouched) << "not on the list";
    unprivileged::share(root_.path(), home, true);
    ASSERT_EQ(::lchown((home / kRootOwned).c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod((home / kRootOwned).c_str(), 0600), 0);

    // Every file keeps its one link (one with a second name is never shredded): the test holds
    // them open instead and reads the same blocks after the shred.
    FileDescriptor diary(::open((home / kDiary).c_str(), O_RDONLY | O_CLOEXEC));
    FileDescriptor second(::open((folder / "replies/second.txt").c_str(), O_RDONLY | O_CLOEXEC));
    FileDescriptor system(::open((home / kRootOwned).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(diary.valid() && second.valid() && system.valid());
    struct stat held {};
    ASSERT_EQ(::fstat(system.get(), &held), 0);
    ASSERT_EQ(held.st_nlink, 1u) << "root's file has no other name";

    installWardenForTheUser();

    EXPECT_EQ(runAsUser("shred-app-side"), 0) << "the app side reported a failure (see its line above)";

    EXPECT_FALSE(onDisk(folder.string())) << "the chosen folder goes once everything in it was shredded";
    EXPECT_FALSE(onDisk((home / kDiary).string()));
    EXPECT_FALSE(onDisk((home / kRootOwned).string()));
    EXPECT_TRUE(onDisk(untouched.string()));
    EXPECT_TRUE(onDisk(home.string()));
    struct Case {
        const char* name;
        std::string before;
    };
    const Case cases[] = {
        {"diary", pattern(5000, 'd')}, {"second", pattern(8192, 'b')}, {"system", pattern(700, 'r')}};
    for (const Case& c : cases) {
        const std::string name = c.name;
        const std::string after = contents(name == "system"  ? system.get()
                                           : name == "diary" ? diary.get()
                                                             : second.get());
        EXPECT_EQ(after.size(), c.before.size()) << c.name << ": overwritten in place, not cut";
        EXPECT_NE(after, c.before) << c.name << ": the blocks still hold the old content";
        std::size_t same = 0;
        for (std::size_t i = 0; i < std::min(after.size(), c.before.size()); ++i)
            same += after[i] == c.before[i];
        EXPECT_LT(same, c.before.size() / 8) << c.name << ": most bytes must have changed";
    }
}

TEST_F(SlowShredChainTest, AFileThatTakesSecondsIsToldUnderWayUntilItIsShredded) {
    const fs::path home = root_ / homeOfNobody();
    fs::create_directories(home);
    std::ofstream(home / kSlow) << pattern(8 << 20, 's');
    unprivileged::share(root_.path(), home, true);
    installWardenForTheUser();
    EXPECT_EQ(runAsUser("slow-shred-app-side"), 0) << "the app side reported a failure (see its line above)";
    EXPECT_FALSE(onDisk((home / kSlow).string()));
}

// The owner may cut the file or punch holes in it while root overwrites it slowly: root's writes
// then neither make it long again nor take room in its holes (past the owner's quota).
TEST_F(SlowShredChainTest, AFileItsOwnerCutsOrPunchesHolesInMeanwhileIsNotWrittenBack) {
    const fs::path home = root_ / homeOfNobody();
    fs::create_directories(home);
    installWardenForTheUser();
    const off_t block = 1 << 20;
    struct Case {
        const char* what;
        std::function<int(int fd)> change;
        off_t sizeAtMost;
        off_t allocatedAtMost;
    };
    const Case cases[] = {
        {"holes punched in all but the first two blocks",
         [&](int fd) {
             return ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 2 * block, 6 * block);
         },
         8 * block, 2 * block + 65536},
        // The block under way when it is cut may still land.
        {"cut to nothing", [](int fd) { return ::ftruncate(fd, 0); }, block, block + 65536},
    };
    for (const auto& c : cases) {
        const std::string before = pattern(8 * block, 's');
        std::ofstream(home / kSlow) << before;
        unprivileged::share(root_.path(), home, true);
        FileDescriptor owner(::open((home / kSlow).c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(owner.valid());
        ASSERT_EQ(::fsync(owner.get()), 0);
        // Once Warden has begun to write, the owner changes the file.
        int changed = -1;
        std::thread watcher([&] {
            char head[64];
            for (int i = 0; i < 6000; ++i) {
                if (::pread(owner.get(), head, sizeof head, 0) == sizeof head &&
                    std::memcmp(head, before.data(), sizeof head) != 0) {
                    changed = c.change(owner.get());
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        EXPECT_EQ(runAsUser("changed-shred-app-side"), 0) << c.what << ": the app side failed (see above)";
        watcher.join();
        ASSERT_EQ(changed, 0) << c.what << ": the owner's change was not made";
        EXPECT_FALSE(onDisk((home / kSlow).string())) << c.what;
        struct stat st {};
        ASSERT_EQ(::fstat(owner.get(), &st), 0);
        EXPECT_LE(st.st_size, c.sizeAtMost) << c.what << ": the file grew back";
        EXPECT_LE(st.st_blocks * 512, c.allocatedAtMost) << c.what << ": the shred took room again";
    }
}

// mallory, another user of the requester's group, trades the name of the file the requester
// picked with that of root's file in the requester's group-writable folder, over and over, while
// the shred goes through the chain: root's file is never written and never loses its name, and
// the picked file is reported shredded only when it was overwritten and its name removed; else it
// is reported left, and stays on the list.
TEST_F(ShredChainTest, APickedFileWhoseNameAnotherUserTradesIsTheOnlyOneRootShreds) {
    constexpr unsigned mallory = 4001;
    const fs::path home = root_ / homeOfNobody();
    const fs::path w = home / kTraded;
    fs::create_directories(w);
    unprivileged::share(root_.path(), home, true);
    ASSERT_EQ(::chmod(w.c_str(), 0775), 0) << "the requester's group may change the folder";
    installWardenForTheUser();
    int shredded = 0;
    for (int round = 0; round < 6; ++round) {
        for (const char* name : {"picked", "go"})
            fs::remove(home / name);
        for (const auto& entry : fs::directory_iterator(w))
            fs::remove(entry.path());
        const std::string mine = pattern(5000, 'f'), roots = pattern(3000, 'y');
        std::ofstream(w / "f") << mine;
        std::ofstream(w / "Y") << roots;
        ASSERT_EQ(::lchown((w / "f").c_str(), unprivileged::uid, unprivileged::gid), 0);
        ASSERT_EQ(::chmod((w / "Y").c_str(), 0644), 0);
        FileDescriptor picked(::open((w / "f").c_str(), O_RDONLY | O_CLOEXEC));
        FileDescriptor rootsFile(::open((w / "Y").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(picked.valid() && rootsFile.valid());

        auto side = std::async(std::launch::async, [] { return runAsUser("traded-shred-app-side"); });
        for (int i = 0; !fs::exists(home / "picked"); ++i) {
            ASSERT_LT(i, 6000) << "the app side never picked the file";
            ASSERT_NE(side.wait_for(std::chrono::milliseconds(10)), std::future_status::ready)
                << "the app side ended before it picked the file";
        }
        NameTrader trader(w / "f", w / "Y", mallory);
        std::ofstream(home / "go") << "go";
        const int code = side.get();
        ASSERT_EQ(trader.stop(), "") << "round " << round;

        EXPECT_EQ(contents(rootsFile.get()), roots) << "round " << round << ": root's file was written";
        struct stat st {};
        ASSERT_EQ(::fstat(rootsFile.get(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << "round " << round << ": root's file lost its name";
        ASSERT_EQ(::fstat(picked.get(), &st), 0);
        ASSERT_TRUE(code == 0 || code == 2) << "round " << round << ": the app side failed (see above)";
        if (code == 0) {
            ++shredded;
            EXPECT_EQ(st.st_nlink, 0u) << "round " << round << ": reported shredded, but it keeps a name";
            EXPECT_NE(contents(picked.get()), mine)
                << "round " << round << ": reported shredded, not written";
        } else {
            EXPECT_EQ(st.st_nlink, 1u) << "round " << round << ": reported left, but its name is gone";
        }
        if (HasFailure()) return;
    }
    std::printf("the picked file was shredded in %d of 6 rounds, and left in the others\n", shredded);
}
