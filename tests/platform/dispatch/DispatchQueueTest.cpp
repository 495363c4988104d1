/*
 * Checks serial, global and main queues: order, overlap, thread names, nested sync, delays,
 * throwing work and the end of a queue's thread. Several tests post work and then call an empty
 * sync on the serial queue; it returns after the earlier items, so their results can then be read.
 * Where that does not fit, a test polls a condition while draining the main queue, because work
 * for that queue runs on the test thread. The polling has a time limit, so lost work fails the
 * test.
 */
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The buffer starts zeroed, so a failed call gives an empty name.
std::string currentThreadName() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// Threads of this process whose name is `name`, read from the kernel's own list.
int threadsNamed(const std::string& name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        // A thread can end while the folder is being walked. Its file then cannot be opened or
        // read, and it is not counted.
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) ++count;
    }
    return count;
}

bool waitFor(const std::function<bool()>& pred) {
    return MainQueue::drainUntil(pred, 20s);
}

} // namespace

TEST(DispatchQueueTest, SerialQueueRunsInOrderOnThreadNamedAfterLabel) {
    // Exactly 15 bytes, the longest name the kernel keeps, so the thread carries the whole label.
    DispatchQueue queue("Duplicate-Queue");
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        queue.async([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            // Samples ten of the thousand items: 0, 100 and so on up to 900.
            if (i % 100 == 0) names.push_back(currentThreadName());
        });
    queue.sync([] {});
    std::lock_guard lock(mutex);
    ASSERT_EQ(order.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(order[i], i);
    for (const auto& name : names)
        EXPECT_EQ(name, "Duplicate-Queue");
}

TEST(DispatchQueueTest, ThreadNameIsCutToWhatTheKernelKeeps) {
    struct Case {
        const char* label;
        const char* name;
    };
    // The last label is 14 bytes and a two-byte UTF-8 character, 16 in all. A cut at 15 would
    // split that character, so the name must end at 14.
    const Case cases[] = {
        {"Similar-AnalyzingData-Serial-Queue1", "Similar-Analyzi"},
        {"Duplicate-AnalysisData6", "Duplicate-Analy"},
        {"short", "short"},
        {"fourteen-bytes\xc3\xa9", "fourteen-bytes"}, // never half a character
    };
    for (const auto& c : cases) {
        DispatchQueue queue(c.label);
        std::string name;
        queue.sync([&] { name = currentThreadName(); });
        EXPECT_EQ(name, c.name) << c.label;
        // Only the thread's name is cut; the queue keeps its full label.
        EXPECT_EQ(queue.label(), c.label);
    }
}

TEST(DispatchQueueTest, SerialQueueKeepsEachProducersOrderAndNeverOverlaps) {
    DispatchQueue queue("serial-mixed");
    constexpr int producers = 4, perProducer = 500;
    // One list for each producer: the queue keeps the order in which a single thread posts, but
    // items of different threads may mix.
    std::vector<std::vector<int>> seen(producers);
    int running = 0;
    bool overlapped = false;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i)
                queue.async([&, p, i] {
                    // Plain ints on purpose: only one work item may run at a time.
                    if (++running != 1) overlapped = true;
                    seen[p].push_back(i);
                    --running;
                });
        });
    for (auto& t : threads)
        t.join();
    queue.sync([] {});
    EXPECT_FALSE(overlapped);
    for (int p = 0; p < producers; ++p) {
        ASSERT_EQ(seen[p].size(), std::size_t(perProducer));
        for (int i = 0; i < perProducer; ++i)
            ASSERT_EQ(seen[p][i], i);
    }
}

TEST(DispatchQueueTest, GlobalQueueRunsWorkConcurrently) {
    // Each work waits for the other: this finishes only when both run at the same time. The
    // state is shared so the work may finish after the test has seen the result.
    struct Rendezvous {
        std::mutex mutex;
        std::condition_variable cv;
        int arrived = 0;
        std::atomic<int> met{0};
    };
    auto state = std::make_shared<Rendezvous>();
    auto rendezvous = [state] {
        std::unique_lock lock(state->mutex);
        ++state->arrived;
        state->cv.notify_all();
        // Waiting gives up the lock, which lets the other item arrive. If the two ran one after
        // the other, the first would time out and `met` could not reach 2.
        if (state->cv.wait_for(lock, 20s, [&] { return state->arrived == 2; })) ++state->met;
    };
    auto global = DispatchQueue::global();
    global.async(rendezvous);
    global.async(rendezvous);
    ASSERT_TRUE(waitFor([&] { return state->met == 2; }));
}

// Every iteration runs once and the call returns after the last; callers that are themselves
// every thread of the pool still end, since each does the work no helper takes.
TEST(DispatchQueueTest, ConcurrentPerformRunsEachIterationOnceAndEndsInsideThePool) {
    // More callers than processors, to fill the pool. hardware_concurrency may return 0 when the
    // number is unknown; the result is then 2 + 2 = 4.
    const unsigned callers = std::max(2u, std::thread::hardware_concurrency()) + 2;
    // Shared with the callers, which could still be running on the pool if the wait below fails
    // and the test returns.
    auto ended = std::make_shared<std::atomic<unsigned>>(0);
    auto wrong = std::make_shared<std::atomic<unsigned>>(0);
    for (unsigned c = 0; c < callers; ++c)
        DispatchQueue::global().async([ended, wrong] {
            std::vector<std::atomic<int>> runs(500);
            DispatchQueue::concurrentPerform(runs.size(), 8, [&runs](std::size_t i) { ++runs[i]; });
            for (const auto& r : runs)
                if (r.load() != 1) ++*wrong;
            ++*ended;
        });
    ASSERT_TRUE(waitFor([&] { return ended->load() == callers; }));
    EXPECT_EQ(wrong->load(), 0u);
    std::atomic<int> none{0};
    // With no iterations the call must return without running the block.
    DispatchQueue::concurrentPerform(0, 4, [&none](std::size_t) { ++none; });
    EXPECT_EQ(none.load(), 0);
}

TEST(DispatchQueueTest, IsCurrentTellsTheQueuesOwnThreads) {
    DispatchQueue serial("current-test");
    DispatchQueue copy = serial;
    EXPECT_TRUE(copy == serial);
    EXPECT_FALSE(serial.isCurrent());
    // Each flag starts at the opposite of what is expected, so a sync that ran nothing would fail
    // the checks.
    bool onSerial = false, globalOnSerial = true, onGlobal = false, serialOnGlobal = true;
    serial.sync([&] {
        onSerial = copy.isCurrent();
        globalOnSerial = DispatchQueue::global().isCurrent();
    });
    DispatchQueue::global().sync([&] {
        onGlobal = DispatchQueue::global().isCurrent();
        serialOnGlobal = serial.isCurrent();
    });
    EXPECT_TRUE(onSerial);
    EXPECT_FALSE(globalOnSerial);
    EXPECT_TRUE(onGlobal);
    EXPECT_FALSE(serialOnGlobal);
    EXPECT_EQ(DispatchQueue::main().label(), "main");
    EXPECT_TRUE(DispatchQueue::main() == DispatchQueue::main());
}

TEST(DispatchQueueTest, SyncWaitsForEarlierWorkAndRunsInlineOnOwnThread) {
    DispatchQueue queue("sync-test");
    // Needs no lock: each sync waits for its block, so the pushes happen one at a time even across
    // queues.
    std::vector<int> order;
    queue.async([&] {
        std::this_thread::sleep_for(20ms);
        order.push_back(1);
    });
    queue.sync([&] {
        order.push_back(2);
        // A nested sync on the same queue would deadlock if it were queued.
        queue.sync([&] { order.push_back(3); });
        DispatchQueue::global().sync([&] { order.push_back(4); });
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(DispatchQueueTest, MainSyncRunsInlineOnMainThreadAndWaitsElsewhere) {
    MainQueue::drain(); // the test thread drives the main queue
    ASSERT_TRUE(MainQueue::isMainThread());
    bool inlineRan = false;
    DispatchQueue::main().sync([&] { inlineRan = MainQueue::isMainThread(); });
    EXPECT_TRUE(inlineRan);

    std::atomic<bool> returned{false};
    bool ranOnMain = false;
    std::thread worker([&] {
        DispatchQueue::main().sync([&] { ranOnMain = MainQueue::isMainThread(); });
        returned = true;
    });
    // Waiting drains the main queue, which the worker's sync depends on. Joining first would
    // deadlock, with each thread waiting for the other.
    ASSERT_TRUE(waitFor([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST(DispatchQueueTest, AsyncAfterWaitsAtLeastTheDelayAndKeepsDeadlineOrder) {
    DispatchQueue queue("after-test");
    std::mutex mutex;
    std::vector<int> order;
    // Taken before the work is posted, so the time measured cannot come out shorter than the
    // delay.
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration firstAfter{};
    // The longer delay is posted first, so the order 1, 2 can come only from the deadlines.
    queue.asyncAfter(300ms, [&] {
        std::lock_guard lock(mutex);
        order.push_back(2);
    });
    queue.asyncAfter(30ms, [&] {
        std::lock_guard lock(mutex);
        firstAfter = std::chrono::steady_clock::now() - start;
        order.push_back(1);
    });
    bool mainRan = false;
    DispatchQueue::main().asyncAfter(10ms, [&] { mainRan = MainQueue::isMainThread(); });
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(mutex);
        return order.size() == 2 && mainRan;
    }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_GE(firstAfter, 30ms);
}

TEST(DispatchQueueTest, ThrowingWorkIsReportedAndTheQueueGoesOn) {
    DispatchQueue queue("throw-test");
    testing::internal::CaptureStderr();
    queue.async([] { throw std::runtime_error("disk gone"); });
    queue.async([] { throw 42; });
    bool after = false;
    // Runs after both throws on the same serial queue, which shows that the queue survived them
    // and that their reports were written before the capture ends.
    queue.sync([&] { after = true; });
    // An exception in synchronous work is reported too and must not reach the caller.
    DispatchQueue::global().sync([] { throw std::runtime_error("global too"); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(after);
    EXPECT_NE(err.find("disk gone"), std::string::npos) << err;
    EXPECT_NE(err.find("\"throw-test\""), std::string::npos) << err;
    EXPECT_NE(err.find("non-standard"), std::string::npos) << err;
    EXPECT_NE(err.find("global too"), std::string::npos) << err;
}

TEST(DispatchQueueTest, SerialThreadEndsOnceHandlesAreGoneAndWorkIsDone) {
    // 14 bytes, so the kernel keeps it whole; threadsNamed compares full names and would not find
    // a cut one.
    const std::string label = "ends-when-idle";
    std::atomic<int> done{0};
    {
        DispatchQueue queue(label);
        for (int i = 0; i < 3; ++i)
            queue.async([&] {
                std::this_thread::sleep_for(10ms);
                ++done;
            });
        queue.sync([] {});
        EXPECT_EQ(threadsNamed(label), 1);
        // Still sleeping when the block's end drops the last handle. It is the fourth item, hence
        // the 4 awaited below.
        queue.async([&] {
            std::this_thread::sleep_for(50ms);
            ++done;
        });
    }
    // Work posted before the last handle went still runs, then the thread goes away.
    ASSERT_TRUE(waitFor([&] { return done == 4 && threadsNamed(label) == 0; }));
}

TEST(DispatchQueueTest, WorkHoldingItsOwnQueueKeepsItAlive) {
    std::atomic<int> steps{0};
    {
        DispatchQueue queue("self-holding");
        // The first two steps each hold a copy of the queue while they post the next one. The
        // third holds none, so the thread can end after it.
        queue.async([queue, &steps] {
            ++steps;
            queue.asyncAfter(10ms, [queue, &steps] {
                ++steps;
                queue.async([&steps] { ++steps; });
            });
        });
    }
    ASSERT_TRUE(waitFor([&] { return steps == 3 && threadsNamed("self-holding") == 0; }));
}

// The exit code must be 0 although work is sleeping, queued and delayed at that moment. `kept` is
// static, so its destructor runs during exit; `busy` is a local, and std::exit does not unwind the
// stack, so its handle is never released.
TEST(DispatchQueueTest, ProcessExitsCleanlyWithLiveQueues) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static DispatchQueue kept("kept-at-exit");
            kept.async([] { std::this_thread::sleep_for(50ms); });
            kept.asyncAfter(10s, [] {});
            DispatchQueue busy("busy-at-exit");
            for (int i = 0; i < 100; ++i)
                busy.async([] { std::this_thread::sleep_for(1ms); });
            DispatchQueue::global().async([] { std::this_thread::sleep_for(200ms); });
            DispatchQueue::main().async([] {});
            std::this_thread::sleep_for(5ms);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
