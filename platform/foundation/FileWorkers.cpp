/*
 * Runs handed-over functions on a fixed set of helper threads, started by the first call to reach
 * the shared pool. Submitted work passes through one queue under a mutex, and a free helper takes
 * the oldest entry and runs it with the mutex released. Callers need to check availability before
 * submitting, because without helpers queued work is never run.
 */
#include "platform/foundation/FileWorkers.hpp"

#include "platform/dispatch/ThreadIdle.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class Pool {
public:
    static Pool& shared() {
        static Pool pool;
        return pool;
    }

    // The pid is the one that built the pool, so a forked child compares unequal even though its
    // copy of the thread list is not empty.
    bool available() const { return !threads_.empty() && getpid() == pid_; }
    unsigned count() const { return static_cast<unsigned>(threads_.size()); }
    bool waiting() const { return queued_.load(std::memory_order_relaxed) > 0; }

    void submit(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
            queued_.store(queue_.size(), std::memory_order_relaxed);
            // With no helper asleep no wake is lost: a busy one tests the queue under this same
            // mutex before it sleeps.
            if (sleepers_ == 0) return;
        }
        wake_.notify_one();
    }

    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_)
            t.join();
    }

private:
    Pool() : pid_(getpid()) {
        unsigned n = std::thread::hardware_concurrency();
        // One core is left for the caller: 8 cores give 7 helpers, 64 give 15, and 1 or an unknown
        // count (0) gives none.
        unsigned helpers = n > 1 ? std::min(n - 1, 15u) : 0;
        for (unsigned i = 0; i < helpers; ++i)
            threads_.emplace_back([this] {
                pthread_setname_np(pthread_self(), "FileWorkers");
                run();
            });
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Counted as asleep from here: a submit then wakes it, at worst while it is still
            // taking its idle step, which only costs a look at the queue.
            ++sleepers_;
            ThreadIdle::waitForWork(lock, wake_, [&] { return stopping_ || !queue_.empty(); });
            --sleepers_;
            // Stopping comes before the queue, so work still queued at exit is dropped unrun.
            if (stopping_) return;
            auto work = std::move(queue_.front());
            queue_.pop_front();
            queued_.store(queue_.size(), std::memory_order_relaxed);
            lock.unlock();
            work();
            lock.lock();
        }
    }

    pid_t pid_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::atomic<std::size_t> queued_{0}; // queue_.size(), read without the lock
    int sleepers_ = 0;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

} // namespace

bool FileWorkers::available() {
    return Pool::shared().available();
}
unsigned FileWorkers::count() {
    return Pool::shared().count();
}
void FileWorkers::submit(std::function<void()> work) {
    Pool::shared().submit(std::move(work));
}
bool FileWorkers::othersWaiting() {
    return Pool::shared().waiting();
}
