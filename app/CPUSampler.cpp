/*
 * Discards one reading to set the baseline, then keeps the last nonzero one.
 */
#include "app/CPUSampler.hpp"

CPUSampler::CPUSampler() {
    restart();
}

void CPUSampler::restart() {
    system_.usageCPU();
}

const System::CPUUsage& CPUSampler::sample() {
    if (const System::CPUUsage usage = system_.usageCPU(); usage.total > 0) shown_ = usage;
    return shown_;
}
