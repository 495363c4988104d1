#pragma once
// A file listed in several categories of one module (a size and an age category, two groups of
// look-alikes) shows one tick wherever it is listed. A click ticks its own row at once; the rows of
// the same URL in the module's other categories, its twins, are looked for on the global queue over
// a copy of the category list, so a select-all over a long list costs one pass off the main queue,
// and take the state on the main queue after it. The ticks land in the order they were given,
// whichever search ends first. A clean must not start from twins still waiting for their tick: it
// lands every tick given so far first, looking for what the global queue has not looked for yet
// itself, so a busy queue delays no clean.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

class TwinTicks {
public:
    TwinTicks() = delete;

    // Gives the top-level rows of the module's categories but `categoryRow` whose URL is one of
    // `urls` the state `state` tells as the tick lands, then calls `landed`, on the main queue.
    // Called on the main thread.
    static void tickLater(std::int64_t moduleIndex, std::int64_t categoryRow, std::set<std::string> urls,
                          std::function<std::int64_t()> state, std::function<void()> landed);
    // Lands every tick given to the module's twins so far, now, in order. Called on the main thread.
    static void landAll(std::int64_t moduleIndex);
};
