#pragma once
// Takes every thread of the global queue, as a long run of work on it does (a duplicate scan's
// hashing), until release() or the end of its scope: work posted meanwhile waits behind it, in
// order. More waiting work is posted than the queue has threads, so none posted later starts early.

#include "platform/dispatch/DispatchQueue.hpp"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

class BusyGlobalQueue {
public:
    BusyGlobalQueue() {
        const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < 2 * threads + 1; ++i)
            DispatchQueue::global().async([gate = gate_] { gate.wait(); });
    }
    ~BusyGlobalQueue() { release(); }
    BusyGlobalQueue(const BusyGlobalQueue&) = delete;
    BusyGlobalQueue& operator=(const BusyGlobalQueue&) = delete;

    void release() {
        if (released_) return;
        released_ = true;
        open_.set_value();
    }

private:
    std::promise<void> open_;
    std::shared_future<void> gate_ = open_.get_future().share();
    bool released_ = false;
};
