// The settings of the process's allocator, made as the program loads. Pages freed are handed
// back to the system at once rather than after a delay: a scan frees what its listing held while
// it builds its results, and with the delay both stay in the process's memory at its peak.
#include <mimalloc.h>

namespace {

const bool settled = [] {
    mi_option_set_default(mi_option_decommit_delay, 0);
    return true;
}();

} // namespace
