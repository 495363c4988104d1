#pragma once
// A live reading of the shares of processor time, as every CPU figure on screen shows them: the
// sample starts when the sampler is made (and again on restart()), each reading gives the shares
// of the ticks counted since the previous one, and a reading with no tick counted since then gives
// the figures of the previous reading again, since shares of nothing are no numbers.

#include "app/System.hpp"

class CPUSampler {
public:
    CPUSampler();

    // The next reading shows the shares of the ticks counted from now on.
    void restart();
    // The shares since the previous reading; all zero until a tick has been counted.
    const System::CPUUsage& sample();
    // What the last reading gave, without reading again.
    const System::CPUUsage& shown() const { return shown_; }

private:
    System system_;
    System::CPUUsage shown_;
};
