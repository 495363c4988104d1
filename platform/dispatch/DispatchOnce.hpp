#pragma once
// Runs a closure once for the life of the guard, however many threads ask.

#include <functional>
#include <mutex>

class DispatchOnce {
public:
    void perform(const std::function<void()>& work) { std::call_once(flag_, work); }

private:
    std::once_flag flag_;
};
