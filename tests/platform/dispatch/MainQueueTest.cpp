/*
 * Exercises the process-wide main queue by posting closures with DispatchQueue::main().async and
 * then driving them by hand through drain, runOne, drainUntil, run or a bound waker. The posted
 * closures run on the thread that drives the queue, so the tests let them write plain local
 * variables and check those once the driving call is back. Values that pool threads or extra
 * threads set directly are atomics. The queue outlives a single test, which is why the fixture
 * empties it on both sides.
 */
#include "platform/dispatch/MainQueue.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Leaves the main queue empty and unbound for the next test.
class MainQueueTest : public testing::Test {
protected:
    void SetUp() override { MainQueue::drain(); }
    // Unbinding comes first because a waker may capture locals of the finished test. Work that
    // posts more work during the last drain would otherwise call it after they are gone.
    void TearDown() override {
        MainQueue::unbind();
        MainQueue::drain();
    }
};

} // namespace

TEST_F(MainQueueTest, RunsInPostOrderWithWorkPostedByWorkGoingLast) {
    auto main = DispatchQueue::main();
    std::vector<int> order;
    // Posting from inside work appends instead of running in place. The queue starts as 1, 2, 3;
    // running 1 adds 4 at the end, and running 4 adds 5, all within the one drain that counts 5.
    main.async([&] {
        order.push_back(1);
        main.async([&] {
            order.push_back(4);
            main.async([&] { order.push_back(5); });
        });
    });
    main.async([&] { order.push_back(2); });
    main.async([&] { order.push_back(3); });
    EXPECT_EQ(MainQueue::drain(), 5);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(MainQueue::runOne());
    EXPECT_EQ(MainQueue::drain(), 0);
}

TEST_F(MainQueueTest, RunOneRunsExactlyTheOldest) {
    auto main = DispatchQueue::main();
    std::vector<int> order;
    // The index is captured by value, as the loop variable is gone by the time the closures run.
    for (int i = 0; i < 3; ++i)
        main.async([&, i] { order.push_back(i); });
    EXPECT_TRUE(MainQueue::runOne());
    EXPECT_EQ(order, std::vector<int>{0});
    EXPECT_TRUE(MainQueue::runOne());
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_EQ(MainQueue::drain(), 1);
}

TEST_F(MainQueueTest, PostsFromManyThreadsKeepEachThreadsOrder) {
    constexpr int threads = 4, perThread = 200;
    // No lock is needed: the posters just enqueue, and the drain below does the push_backs on this
    // thread.
    std::vector<std::vector<int>> seen(threads);
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                DispatchQueue::main().async([&, t, i] { seen[t].push_back(i); });
        });
    for (auto& p : posters)
        p.join();
    EXPECT_EQ(MainQueue::drain(), threads * perThread);
    for (int t = 0; t < threads; ++t) {
        // The size has to be asserted before the loop, or a lost closure would make the indexing
        // run past the end.
        ASSERT_EQ(seen[t].size(), std::size_t(perThread));
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ(seen[t][i], i);
    }
}

TEST_F(MainQueueTest, DrainUntilRunsPostedWorkUntilThePredicateHolds) {
    int ran = 0;
    std::atomic<bool> flag{false};
    DispatchQueue::global().async([&] {
        DispatchQueue::main().async([&] { ++ran; });
        std::this_thread::sleep_for(20ms);
        flag = true; // changed without posting: drainUntil must still notice
    });
    EXPECT_TRUE(MainQueue::drainUntil([&] { return flag.load(); }, 20s));
    // The increment was posted before the flag was set, so it is queued by now. This drain runs it
    // in case drainUntil saw the flag first.
    MainQueue::drain();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(MainQueue::isMainThread());
}

TEST_F(MainQueueTest, DrainUntilGivesUpAfterTheTimeout) {
    EXPECT_FALSE(MainQueue::drainUntil([] { return false; }, 30ms));
}

TEST_F(MainQueueTest, IsMainThreadOnlyOnTheDrivingThread) {
    MainQueue::drain();
    EXPECT_TRUE(MainQueue::isMainThread());
    // Starts as true so that the check also fails if the closure does not run.
    std::atomic<bool> elsewhere{true};
    DispatchQueue::global().sync([&] { elsewhere = MainQueue::isMainThread(); });
    EXPECT_FALSE(elsewhere);
    bool inWork = false;
    DispatchQueue::main().async([&] { inWork = MainQueue::isMainThread(); });
    MainQueue::drain();
    EXPECT_TRUE(inWork);
}

TEST_F(MainQueueTest, BoundWakerIsCalledOncePerPostAndAtBindForPendingWork) {
    auto main = DispatchQueue::main();
    std::vector<int> order;
    main.async([&] { order.push_back(0); }); // pending before the binding
    std::atomic<int> wakes{0};
    MainQueue::bind([&] { ++wakes; });
    // One wake stands for the closure posted before the binding. Three posts from here and one
    // from the other thread bring the count to 5.
    EXPECT_EQ(wakes, 1);
    for (int i = 1; i <= 3; ++i)
        main.async([&, i] { order.push_back(i); });
    std::thread poster([&] { main.async([&] { order.push_back(4); }); });
    poster.join();
    EXPECT_EQ(wakes, 5);

    // The driver runs one closure per wake.
    for (int i = 0, n = wakes; i < n; ++i)
        EXPECT_TRUE(MainQueue::runOne());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(MainQueue::runOne());

    MainQueue::unbind();
    main.async([] {});
    EXPECT_EQ(wakes, 5);
    EXPECT_EQ(MainQueue::drain(), 1);
}

TEST_F(MainQueueTest, BindingThreadBecomesTheMainThread) {
    std::atomic<bool> boundThreadIsMain{false}, testThreadIsMain{true};
    std::thread binder([&] {
        MainQueue::bind([] {});
        boundThreadIsMain = MainQueue::isMainThread();
        // Unbinding does not give the role back: the test thread is still not the main thread
        // afterwards.
        MainQueue::unbind();
    });
    binder.join();
    testThreadIsMain = MainQueue::isMainThread();
    EXPECT_TRUE(boundThreadIsMain);
    EXPECT_FALSE(testThreadIsMain);
    MainQueue::bind([] {}); // hand the main thread back to the test thread
    EXPECT_TRUE(MainQueue::isMainThread());
}

TEST_F(MainQueueTest, RunReturnsTheExitCode) {
    std::vector<int> order;
    auto main = DispatchQueue::main();
    main.async([&] { order.push_back(1); });
    main.async([&] {
        order.push_back(2);
        MainQueue::exit(3);
    });
    EXPECT_EQ(MainQueue::run(), 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    // exit() from another thread wakes a run loop that is waiting for work.
    DispatchQueue::global().asyncAfter(20ms, [] { MainQueue::exit(7); });
    // The earlier exit code 3 must not linger, or this second run would return at once with it.
    EXPECT_EQ(MainQueue::run(), 7);

    // Work keeps coming in while run() is going.
    std::atomic<int> ran{0};
    DispatchQueue::global().async([&] {
        for (int i = 0; i < 10; ++i)
            DispatchQueue::main().async([&] { ++ran; });
        // Posted by the same thread after the ten increments, so post order puts all ten ahead of
        // the exit.
        DispatchQueue::main().async([] { MainQueue::exit(0); });
    });
    EXPECT_EQ(MainQueue::run(), 0);
    EXPECT_EQ(ran, 10);
}

TEST_F(MainQueueTest, ThrowingWorkDoesNotStopTheQueue) {
    testing::internal::CaptureStderr();
    bool after = false;
    DispatchQueue::main().async([] { throw std::runtime_error("bad row"); });
    DispatchQueue::main().async([&] { after = true; });
    EXPECT_EQ(MainQueue::drain(), 2);
    // Ends the capture before the expectations, so that their own messages reach the real stderr.
    // The closure that threw still counts towards the 2 above.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(after);
    EXPECT_NE(err.find("bad row"), std::string::npos) << err;
}
