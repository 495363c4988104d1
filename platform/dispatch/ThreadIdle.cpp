/*
 * Keeps one process-wide hook in an atomic pointer, which setHook() replaces and run() calls when
 * set.
 */
#include "platform/dispatch/ThreadIdle.hpp"

#include <atomic>

namespace {

std::atomic<ThreadIdle::Hook> installed{nullptr};

} // namespace

void ThreadIdle::setHook(Hook hook) {
    installed.store(hook, std::memory_order_release);
}

void ThreadIdle::run() {
    if (const Hook hook = installed.load(std::memory_order_acquire)) hook();
}
