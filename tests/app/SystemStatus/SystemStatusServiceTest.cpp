/*
 * Checks the figures for processor, memory, disk and machine model, and the scan that runs all
 * modules in turn. The figures are read from a fake host tree, where tests write /proc and /sys
 * files before asking for values. For the scan, each module's work is replaced by a fake that
 * posts its reports to the main queue, so a test must drain that queue before its results appear.
 * The last tests use the services' own scans and check that a module already being scanned is not
 * scanned a second time.
 */
#include "app/SystemStatus/SystemStatusService.hpp"

#include "app/ModuleCleanService.hpp"
#include "app/VolumeInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/host/HostRoot.hpp"
#include "tests/app/ModuleTableSupport.hpp"
#include "tests/platform/host/HostFixture.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

class SystemStatusServiceTest : public testing::Test {
protected:
    void SetUp() override {
        auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
        ASSERT_TRUE(bundle);
        // The main bundle is process-wide and one test below replaces it, so it is set again
        // before each test.
        Bundle::setMain(*bundle);
        VolumeInfo::resetVolumesForTesting();
    }
    void TearDown() override {
        // Work still queued runs here, while the fixture's members exist.
        MainQueue::drain();
        VolumeInfo::resetVolumesForTesting();
    }
    // Processor ticks: user, system, idle, nice.
    void ticks(long long user, long long system, long long idle, long long nice) const {
        // The kernel's column order is user, nice, system, idle, so the last parameter moves to
        // the second column.
        host.write("/proc/stat", "cpu  " + std::to_string(user) + " " + std::to_string(nice) + " " +
                                     std::to_string(system) + " " + std::to_string(idle) +
                                     " 0 0 0 0 0 0\nbtime 1\n");
    }
    static std::vector<std::string> names(const SystemStatusService::FigureList& figures) {
        std::vector<std::string> out;
        for (const auto& [name, size] : figures)
            out.push_back(name);
        return out;
    }

    TempRoot mac;
    HostFixture host;
    // Declared after host because members are built in order and this one needs host.root(); it is
    // also destroyed first, before the tree it points to.
    HostRoot::Scope scope{host.root()};
};

} // namespace

// These are static values of the process, so the zeros hold only as long as nothing run earlier in
// the same process has changed them.
TEST(SystemStatusServiceStateTest, BeforeAnyScan) {
    EXPECT_EQ(SystemStatusService::moduleIndex, 0);
    EXPECT_EQ(SystemStatusService::scanStatus, 0);
    EXPECT_EQ(SystemStatusService::scanDict.size(), 8u);
    for (const char* key : {"Junk File", "Clutter", "LargeAndOld File", "Duplicate", "Similar", "Uninstall",
                            "Extensions", "Privacy"})
        EXPECT_EQ(SystemStatusService::scanDict.at(key), 0) << key;
}

// The dashboard's CPU figures are the shares since its previous reading, not since the machine
// started; a reading with no tick since the previous one repeats it.
TEST_F(SystemStatusServiceTest, CPUSharesSinceThePreviousReading) {
    ticks(100000, 50000, 800000, 0); // since boot: mostly idle
    // Makes the reading just written the baseline. Without it the first shares would be measured
    // against whatever reading the shared sampler last saw.
    SystemStatusService::cpuSampler().restart();
    ticks(100060, 50020, 800020, 0); // then busy
    auto figures = SystemStatusService::getCPUInfo();
    EXPECT_EQ(names(figures), (std::vector<std::string>{"System", "User", "Idle", "Nice"}));
    // The counters grew by 20 system, 60 user and 20 idle ticks, 100 in all, so each difference is
    // its percentage. Measured since boot, idle would be about 84 instead of 20.
    EXPECT_DOUBLE_EQ(figures[0].second, 20);
    EXPECT_DOUBLE_EQ(figures[1].second, 60);
    EXPECT_DOUBLE_EQ(figures[2].second, 20);
    EXPECT_DOUBLE_EQ(figures[3].second, 0);

    // The file is unchanged, so the total difference is 0 and no share can be computed from it;
    // the previous figures come back.
    EXPECT_EQ(SystemStatusService::getCPUInfo(), figures) << "no tick since the last reading";

    ticks(100070, 50030, 800100, 0);
    figures = SystemStatusService::getCPUInfo();
    double sum = 0;
    for (const auto& [name, size] : figures)
        sum += size;
    EXPECT_NEAR(sum, 100, 1e-9);
    // Since the last reading: 10 user, 10 system and 80 idle ticks, so idle is 80 of 100.
    EXPECT_DOUBLE_EQ(figures[2].second, 80);
}

TEST_F(SystemStatusServiceTest, MemoryInTenthsOfAGibibyte) {
    // Turns gibibytes into the kB of meminfo, which are units of 1024 bytes: 3.5 gives 3.5 *
    // 1048576 = 3670016.
    auto kB = [](double gigabytes) { return std::to_string(static_cast<long long>(gigabytes * 1048576)); };
    host.write("/proc/meminfo", "MemTotal: " + kB(16) + " kB\nMemFree: " + kB(3.5) + " kB\nActive: " + kB(5) +
                                    " kB\nInactive: " + kB(3) + " kB\nUnevictable: " + kB(1.25) +
                                    " kB\nZswap: " + kB(1) + " kB\n");
    const auto figures = SystemStatusService::getMemoryInfo();
    EXPECT_EQ(names(figures),
              (std::vector<std::string>{"Wired", "Active", "Inactive", "Compressed", "Free"}));
    // Each size is its meminfo value in gibibytes times ten: Unevictable 1.25 becomes Wired 12.5,
    // and Zswap 1 becomes Compressed 10. The five add up to 137.5, not the 160 of MemTotal, so no
    // figure is filled up as a remainder.
    EXPECT_NEAR(figures[0].second, 12.5, 1e-9);
    EXPECT_NEAR(figures[1].second, 50, 1e-9);
    EXPECT_NEAR(figures[2].second, 30, 1e-9);
    EXPECT_NEAR(figures[3].second, 10, 1e-9);
    EXPECT_NEAR(figures[4].second, 35, 1e-9);
}

TEST_F(SystemStatusServiceTest, DiskSegmentsInPercentOfTheVolume) {
    host.write("/proc/self/mountinfo", "28 1 254:0 / / rw - ext4 /dev/nvme0n1p2 rw\n");
    const auto figures = SystemStatusService::getDiskInfo();
    ASSERT_EQ(names(figures), (std::vector<std::string>{"Calculating", "Available"}));
    const auto volume = VolumeInfo::getMainVolume();
    // A capacity of 0 would make the division below meaningless, so the test stops here in that
    // case.
    ASSERT_GT(volume->capacity, 0);
    // The fixture does not fix the volume's sizes, so the expected share is worked out from the
    // volume itself. For example, capacity 500 with 125 available gives 375 / 500 = 75 percent
    // used.
    const double used = double(volume->capacity - volume->available) / double(volume->capacity) * 100.0;
    EXPECT_NEAR(figures[0].second, used, 1e-9);
    EXPECT_NEAR(figures[0].second + figures[1].second, 100, 1e-9);
}

TEST_F(SystemStatusServiceTest, TheMachineLinesFromTheModelTable) {
    struct Case {
        const char* product;
        std::pair<std::string, std::string> names;
    };
    const Case cases[] = {
        {"MacBookPro16,1", {"MacBook Pro", "MacBook Pro (16-inch, 2019)"}},
        {"Macmini8,1", {"Mac mini", "Mac mini (2018)"}},
        {"Standard PC (Q35 + ICH9, 2009)", {"Unknown", "Unknown"}},
        {"", {"Unknown", "Unknown"}},
    };
    for (const Case& c : cases) {
        // The file ends in a newline, as sysfs files do; the lookup only matches a table key if
        // that newline is stripped. An empty or unlisted product leaves both names "Unknown".
        host.write("/sys/class/dmi/id/product_name", std::string(c.product) + "\n");
        EXPECT_EQ(SystemStatusService::getModelData(), c.names) << c.product;
    }
}

// The table is the machine maker's: a part that cannot be read stays "Unknown", the other part
// still shows.
TEST_F(SystemStatusServiceTest, APartOfTheTableThatCannotBeReadStaysUnknown) {
    // A bundle folder with nothing in it becomes the main bundle, so the first lookup meets no
    // table at all. The cases then write a table with the single entry Mac1,1.
    const std::filesystem::path folder = mac.path() / "Flat.bundle";
    std::filesystem::create_directories(folder);
    auto flat = Bundle::atPath(folder.string());
    ASSERT_TRUE(flat);
    Bundle::setMain(*flat);
    host.write("/sys/class/dmi/id/product_name", "Mac1,1\n");
    EXPECT_EQ(SystemStatusService::getModelData(),
              std::make_pair(std::string("Unknown"), std::string("Unknown")))
        << "no table";
    struct Case {
        const char* entry;
        std::pair<std::string, std::string> names;
    };
    // The two names are judged separately: a missing key or a value of the wrong type costs only
    // its own part. Both are lost when the _LOCALIZABLE_ level is absent or the entry is no
    // dictionary.
    const Case cases[] = {
        {"<dict><key>_LOCALIZABLE_</key><dict><key>model</key><string>Mac</string></dict></dict>",
         {"Mac", "Unknown"}},
        {"<dict><key>_LOCALIZABLE_</key><dict><key>model</key><integer>3</integer><key>marketingModel</key>"
         "<string>Mac (2001)</string></dict></dict>",
         {"Unknown", "Mac (2001)"}},
        {"<dict><key>model</key><string>Mac</string></dict>", {"Unknown", "Unknown"}},
        {"<string>Mac</string>", {"Unknown", "Unknown"}},
    };
    for (const Case& c : cases) {
        // The stream is a temporary, so the file is closed, and its text flushed, at the end of
        // the statement and before getModelData reads it. Opening it truncates the previous case's
        // table, and the new names show only because the table is read again for each call.
        std::ofstream(folder / "SIMachineAttributes.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Mac1,1</key>"
            << c.entry << "</dict></plist>";
        EXPECT_EQ(SystemStatusService::getModelData(), c.names) << c.entry;
    }
}

namespace {

// Kept in ascending order, because a test compares it directly with the sorted list of started
// scans.
const std::vector<std::int64_t> positions = {2, 3, 4, 6, 7, 8, 10, 11};

// Stand-ins for the eight scans: each reports `steps` steps of 0.25 and ends, on the main queue
// as the services do, and records which thread called it and whether another scan was running.
class ScanAllTest : public testing::Test {
protected:
    void SetUp() override {
        MainQueue::drain();
        for (std::int64_t position : positions)
            SystemStatusService::setModuleScan(position, [this, position](auto progress,
                                                                          std::function<void(float)> percent,
                                                                          std::function<void()> done) {
                {
                    // The lock covers only the bookkeeping and is released before the sleep. Held
                    // through the whole scan, it would make a second scan wait and so hide the
                    // overlap this fake is there to detect.
                    std::lock_guard lock(mutex);
                    started.push_back(position);
                    threads.insert(std::this_thread::get_id());
                    overlapped = overlapped || running > 0;
                    ++running;
                }
                // Stretches the scan so that one started alongside it would find running above 0.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // The callback is captured by value, because these blocks may run after the scan
                // function has returned.
                for (int i = 0; i < steps; ++i)
                    DispatchQueue::main().async([percent] { percent(0.25f); });
                DispatchQueue::main().async(
                    [progress, position] { progress("file:///p" + std::to_string(position), 1); });
                // Posted last, so the end follows the module's steps and text in the queue.
                DispatchQueue::main().async(done);
                std::lock_guard lock(mutex);
                --running;
            });
    }
    void TearDown() override {
        // Drained before the fakes are removed, since queued reports still write into this
        // fixture.
        MainQueue::drain();
        for (std::int64_t position : positions)
            SystemStatusService::setModuleScan(position, {});
    }
    // Starts the scan of all modules and records its reports by position. The fakes post their
    // reports to the main queue, which the test thread drains, so these containers are filled
    // without the mutex.
    void run(std::set<std::int64_t> skipped = {}) {
        SystemStatusService::scan([this](const std::string& text, std::int64_t) { texts.push_back(text); },
                                  [this](float step, std::int64_t position) {
                                      steps_[position] += step;
                                      ++stepCalls[position];
                                  },
                                  [this](std::int64_t position) { ++ends[position]; }, std::move(skipped));
    }
    // Drains the main queue until the ends of all positions add up to 8 per call of run(). Only
    // the sum is checked here: one module ending twice could make up for a missing one, so the
    // tests also look at the count of each position.
    bool allEnded(int times) {
        return MainQueue::drainUntil([&] {
            int n = 0;
            for (const auto& [position, count] : ends)
                n += count;
            return n == int(positions.size()) * times;
        });
    }

    // Number of 0.25 steps each fake reports; with 3 a module's sum is 0.75.
    int steps = 3;
    // Guards started, threads, running and overlapped, which the fakes write from the scanning
    // thread.
    std::mutex mutex;
    std::vector<std::int64_t> started;
    std::set<std::thread::id> threads;
    int running = 0;
    bool overlapped = false;
    std::vector<std::string> texts;
    // Sum of the reported steps for each position, whereas steps above is the number to report.
    std::map<std::int64_t, float> steps_;
    std::map<std::int64_t, int> stepCalls;
    std::map<std::int64_t, int> ends;
};

} // namespace

// Each module's steps and its one end arrive tagged with its own position; the scans are started
// one after another from one background thread.
TEST_F(ScanAllTest, EveryModuleOnceOneAfterAnotherItsReportsTaggedWithItsPosition) {
    run();
    ASSERT_TRUE(allEnded(1));
    // Sorted first, because the order of the modules is left open; what must hold is that each one
    // starts exactly once.
    std::vector<std::int64_t> sorted = started;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, positions);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    EXPECT_FALSE(overlapped);
    for (std::int64_t position : positions) {
        EXPECT_EQ(ends[position], 1) << position;
        EXPECT_EQ(stepCalls[position], 3) << position;
        // The callback receives increments, not a running total, so they are added up: 3 * 0.25 =
        // 0.75.
        EXPECT_FLOAT_EQ(steps_[position], 0.75f) << position;
    }
    // Reading ends[position] above inserts missing keys, so a different size here can only come
    // from a position outside the list.
    EXPECT_EQ(ends.size(), positions.size()) << "no end carries 0 or 9";
    EXPECT_EQ(stepCalls.size(), positions.size());
    EXPECT_EQ(texts.size(), positions.size());
}

TEST_F(ScanAllTest, APassedOverModuleStartsNothingAndStillEnds) {
    run({11, 4});
    // Waits for all eight ends although only six scans start, so it would fail if a skipped module
    // stayed silent.
    ASSERT_TRUE(allEnded(1));
    EXPECT_EQ(std::count(started.begin(), started.end(), 11), 0);
    EXPECT_EQ(std::count(started.begin(), started.end(), 4), 0);
    EXPECT_EQ(started.size(), 6u);
    EXPECT_EQ(ends[11], 1);
    EXPECT_EQ(ends[4], 1);
    // Uses count() because operator[] would insert the key it asks about.
    EXPECT_EQ(stepCalls.count(11), 0u);
}

// A second call is not merged with the first: 2 * 8 = 16 starts, and each module ends once per
// call.
TEST_F(ScanAllTest, TwoCallsStartEveryModuleTwice) {
    run();
    run();
    ASSERT_TRUE(allEnded(2));
    EXPECT_EQ(started.size(), 16u);
    for (std::int64_t position : positions)
        EXPECT_EQ(ends[position], 2) << position;
}

TEST(ScanAllTableTest, TheKeysAndTheirPositions) {
    const std::pair<const char*, std::int64_t> keys[] = {
        {"Junk File", 2}, {"Clutter", 3},   {"LargeAndOld File", 4}, {"Duplicate", 6},
        {"Similar", 7},   {"Uninstall", 8}, {"Extensions", 10},      {"Privacy", 11}};
    // Positions 5 and 9 belong to none of these keys. The loop also checks that a scan is
    // registered for each position without any test setting one.
    for (const auto& [key, position] : keys) {
        EXPECT_EQ(SystemStatusService::positionOf(key), position) << key;
        EXPECT_TRUE(SystemStatusService::moduleScan(position)) << key << " has its service's scan";
    }
    // Keys match exactly: "junk file" differs in case and "Uninstaller" is longer than the key
    // "Uninstall".
    for (const char* other : {"Shredder", "System Status", "Uninstaller", "junk file", ""})
        EXPECT_FALSE(SystemStatusService::positionOf(other)) << other;
    EXPECT_FALSE(SystemStatusService::moduleScan(9));
    EXPECT_FALSE(SystemStatusService::moduleScan(0));
}

// A module's scan asked for while that module's scan runs, as the scan of all modules does while
// a module's own screen scans it: it starts no second scan, whose rows would come beside the
// running one's, and ends when the running scan has written its rows. Extensions' scan is left
// out: it takes no turn, and writes its copy of the table back whole.
TEST(ScanAllTableTest, AModuleScanAskedForWhileThatModuleIsScannedTakesTheRunningScansRows) {
    TempRoot root;
    auto& modules = moduletable::table();
    for (std::int64_t position : {2, 3, 4, 6, 7, 8, 11}) {
        auto& categories = modules[static_cast<std::size_t>(position)].categories;
        // A copy, not a reference, since categories refers to the shared table that a second scan
        // would write into.
        const std::optional<std::vector<Category>> before = categories;
        // Marks the module as being scanned without scanning anything, so the request below meets
        // a running scan that ends only when the test says so.
        ASSERT_TRUE(ModuleCleanService::beginScan(position)) << position;
        int done = 0;
        std::atomic<bool> returned{false};
        // The request runs on a thread of its own so that this one can keep draining the main
        // queue; a scan waiting for that queue could otherwise never return.
        std::thread asker([&] {
            SystemStatusService::moduleScan(position)([](const std::string&, std::int64_t) {}, [](float) {},
                                                      [&] { ++done; });
            returned = true;
        });
        // EXPECT and not ASSERT: returning here would destroy a thread that is still joinable,
        // which terminates the process.
        EXPECT_TRUE(MainQueue::drainUntil([&] { return returned.load(); }, std::chrono::seconds(60)))
            << position;
        asker.join();
        // Gives a wrongly early end the chance to run before done is checked.
        MainQueue::drain();
        EXPECT_EQ(done, 0) << position << ": it ends with the running scan";
        // A module may have no categories at all, so presence is compared before the contents are.
        ASSERT_EQ(categories.has_value(), before.has_value()) << position;
        if (categories) {
            ASSERT_EQ(categories->size(), before->size()) << position;
            for (std::size_t i = 0; i < categories->size(); ++i)
                EXPECT_EQ((*categories)[i].files, (*before)[i].files)
                    << position << ": no row of a second scan";
        }
        // Ending the running scan releases the waiting request, whose end then arrives through the
        // main queue: done goes from 0 to 1.
        ModuleCleanService::endScan(position);
        MainQueue::drain();
        EXPECT_EQ(done, 1) << position;
        // Once no scan runs, the next one is a scan of its own.
        ModuleCleanService::Progress progress;
        ModuleCleanService::ShowPercent percent;
        EXPECT_TRUE(ModuleCleanService::beginScan(position, progress, percent, [] {})) << position;
        // Closes the scan just begun, so that no module is left marked as running for later tests.
        ModuleCleanService::endScan(position);
        MainQueue::drain();
    }
}
