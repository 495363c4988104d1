/*
 * Hands one task to the worker pool, then polls for up to 2 seconds (400 rounds of 5 ms) until the
 * idle hook has recorded the id of the thread that ran it.
 */
#include "platform/foundation/FileWorkers.hpp"

#include "platform/dispatch/ThreadIdle.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::mutex idleMutex;
std::set<std::thread::id> idleThreads; // under idleMutex

} // namespace

// A file worker that has done its work runs the idle hook before it sleeps.
TEST(FileWorkersTest, AWorkerRunsTheIdleHookOnceItsWorkIsDone) {
    if (!FileWorkers::available()) GTEST_SKIP() << "no file workers on a machine of one core";
    ThreadIdle::setHook([] {
        std::lock_guard lock(idleMutex);
        idleThreads.insert(std::this_thread::get_id());
    });
    std::atomic<bool> ran{false};
    std::thread::id worker;
    FileWorkers::submit([&] {
        {
            std::lock_guard lock(idleMutex);
            // An idle run before this task may have recorded this thread already, so the id is
            // dropped here and only a hook run after the work counts.
            idleThreads.erase(std::this_thread::get_id());
            worker = std::this_thread::get_id();
        }
        ran = true;
    });
    bool idle = false;
    for (int i = 0; i < 400 && !idle; ++i) {
        std::this_thread::sleep_for(5ms);
        std::lock_guard lock(idleMutex);
        idle = ran && idleThreads.count(worker) > 0;
    }
    ThreadIdle::setHook(nullptr);
    EXPECT_TRUE(idle);
}
