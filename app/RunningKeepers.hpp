#pragma once
// What running cleans take and keep. Two modules may list one file, each keeping another copy of
// it, or one takes as a file, or inside a folder it takes, the copy the other keeps: a clean
// started while another runs would then leave neither copy. So a clean that starts while others
// run holds back, and names among what it did not remove:
// - what it would take of a group of copies of a running clean when that, with what the running
//   cleans take, is every copy the group keeps;
// - the ticked copies of a group of its own when the running cleans take every copy it keeps.
// Items are told apart by identity (device, inode, birth), whatever path a module lists them by;
// a folder taken takes what lies in it, as its path is once links are followed.
// Every clean that removes files takes part: the engine's, the privacy cleaners' with the
// downloaded files they remove, the Shredder's with the files and folders it was given.

#include "app/CleanPlan.hpp"

#include <cstdint>
#include <memory>

class RunningKeepers {
public:
    RunningKeepers() = delete;

    // Registers the module's clean as it starts, on the main thread, in place of one the module
    // registered before; it looks at nothing yet.
    static void start(std::int64_t moduleIndex, std::shared_ptr<CleanPlan> plan);
    // Holds the items of the plan, registered by start(), that the cleans running as it started
    // leave it no copy to take them from (above). Called once, on the clean's own thread before it
    // removes anything; it looks at the plans only when other cleans ran.
    static void judge(CleanPlan& plan);
    // The module's clean has ended: what it took and kept is free again.
    static void end(std::int64_t moduleIndex);
};
