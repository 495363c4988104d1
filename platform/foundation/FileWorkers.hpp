#pragma once
// A few threads that read folders ahead of a walk or sum their sizes in parallel. Private to
// platform/foundation. Work handed here never waits on other work handed here, and every caller
// can do the work itself, so a busy pool only costs speed.

#include <functional>

class FileWorkers {
public:
    // False where no threads can help: a single core, or a child forked after the pool started
    // (its threads stayed in the parent).
    static bool available();
    static unsigned count();
    static void submit(std::function<void()> work);
    // Whether work handed here waits for a thread.
    static bool othersWaiting();
};
