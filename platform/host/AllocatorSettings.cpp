// The settings of the process's allocator, made as the program loads. Pages freed are handed
// back to the system at once rather than after a delay: a scan frees what its listing held while
// it builds its results, and with the delay both stay in the process's memory at its peak. A pool
// thread that runs out of work also takes in what other threads freed of its memory, which the
// allocator would otherwise keep for it until it allocates again: the walk's read-ahead threads
// make entries that the walk frees, and then sleep.
#include "platform/dispatch/ThreadIdle.hpp"

#include <mimalloc.h>

namespace {

const bool settled = [] {
    mi_option_set_default(mi_option_decommit_delay, 0);
    ThreadIdle::setHook([] { mi_collect(false); });
    return true;
}();

} // namespace
