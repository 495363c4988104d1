#pragma once
// What a worker thread does as it runs out of work and is about to wait. The process's allocator
// keeps, for each thread, what other threads freed of that thread's memory until the thread
// allocates again; a pool thread that goes idle after a scan would hold it for as long as it
// sleeps. The program that links the allocator sets the hook that hands such memory back; without
// one, going idle does nothing more.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ThreadIdle {

using Hook = void (*)();

// A worker out of work takes the idle step at once and, when no work has come meanwhile, once
// more after this long: memory others free just after a thread's work is done, as a stage ends
// and its results are let go, is taken in then.
inline constexpr std::chrono::milliseconds settle{50};

// Set once, as the program loads, before any pool starts.
void setHook(Hook hook);
// Called by a worker thread with no work left, before it waits, holding no lock.
void run();

// How a pool's worker waits for work, its pool's lock held: out of work, it takes the idle step
// at once and, when nothing has come, once more after `settle`; then it waits until `woken`.
template <class Woken>
void waitForWork(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, Woken woken) {
    for (int idle = 0; idle < 2 && !woken(); ++idle) {
        lock.unlock();
        run();
        lock.lock();
        if (idle == 0) wake.wait_for(lock, settle, woken);
    }
    wake.wait(lock, woken);
}

} // namespace ThreadIdle
