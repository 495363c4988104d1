#include "platform/dispatch/ThreadIdle.hpp"

#include "platform/dispatch/DispatchQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::mutex idleMutex;
std::set<std::thread::id> idleThreads; // the threads that went idle, under idleMutex

void noteIdle() {
    std::lock_guard lock(idleMutex);
    idleThreads.insert(std::this_thread::get_id());
}

bool wentIdle(std::thread::id thread) {
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard lock(idleMutex);
            if (idleThreads.count(thread)) return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

} // namespace

// A global pool thread runs the hook once its work is done, before it sleeps; with no hook,
// going idle does nothing.
TEST(ThreadIdleTest, APoolThreadRunsTheHookOnceItsWorkIsDone) {
    ThreadIdle::run();
    ThreadIdle::setHook(noteIdle);
    std::atomic<std::thread::id> worker{};
    DispatchQueue::global().async([&] {
        {
            std::lock_guard lock(idleMutex);
            idleThreads.erase(std::this_thread::get_id());
        }
        worker = std::this_thread::get_id();
    });
    EXPECT_TRUE(wentIdle([&] {
        while (worker.load() == std::thread::id())
            std::this_thread::sleep_for(1ms);
        return worker.load();
    }()));
    ThreadIdle::setHook(nullptr);
}
