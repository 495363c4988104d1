#pragma once
// The copies that running cleans keep of their groups of copies. Two modules may list one file in
// their groups, each keeping another copy of it: a clean started while another runs would then
// take the very copy the other keeps, and the other the one this keeps, and neither leaves one.
// So a clean that starts leaves in place what it would take of a group of a clean already
// running when that is every copy the group keeps; it names them among what it did not remove.

#include "app/CleanPlan.hpp"

#include <cstdint>

class RunningKeepers {
public:
    RunningKeepers() = delete;

    // Holds the plan's items that would take the last keepers of a running clean's group, and
    // keeps the plan's own keepers until end(). Called as the module's clean starts.
    static void start(std::int64_t moduleIndex, CleanPlan& plan);
    // The module's clean has ended: what it kept is free again.
    static void end(std::int64_t moduleIndex);
};
