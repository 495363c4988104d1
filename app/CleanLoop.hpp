#pragma once
// The clean loop: removes the items of a plan with this process's rights, several folders at once,
// and keeps the books and reports in the plan's order all the same. The items of one folder are
// removed together, relative to the folder, by one thread; outcomes are recorded in the clean's
// CleanManager, category by category, as soon as everything before them is known, and reach the
// screen in batches on the main queue: per row, the progress of its items, then its percent step.
// A row's step is the share of the clean's work its items take (see CleanShares). While items go,
// the share done so far and the number of items removed reach the screen too, every few hundred
// entries removed and a folder's share moving with the entries removed inside it, ahead of the
// recording; the percent the screen is shown never goes back.
// A category's undeleted items go to Warden when the loop has recorded the category.
//
// The leftovers of an application whose bundle is ticked go only once the bundle is gone: they
// are removed after it, handed to Warden in a list of their own that goes once Warden has removed
// the bundle, or left, and named among what was not removed, while it stays.
//
// An item that CleanGuard refuses, that its module holds, or that carries no listed identity, is
// not touched, not handed to Warden and stays in the results; the clean's end names it among what
// was not removed. So does an item that is no longer what the scan listed (its stamp), and the
// ticked items of a group whose unticked ones none of them still keep what the group is of (see
// CleanPlan::Groups); Warden is handed each item's stamp too. Removing one name of a file with
// several moves its status-change date: only the names this clean removed itself excuse that
// change in the file's other listed names (see RemovedNames).
//
// A file listed twice is removed, counted and handed to Warden once: a later sighting follows the
// first. A folder and something in it are removed in the plan's order when their turn comes, so
// which of them removes a file, and which finds it gone, is as one item after another makes it.

#include "app/CleanPlan.hpp"

#include <memory>

class CleanManager;

class CleanLoop {
public:
    // Runs the loop to its end on the calling thread and a few threads of the global queue, then
    // tells the record it has finished. Called on the global queue.
    static void run(const std::shared_ptr<CleanManager>& manager, std::shared_ptr<const CleanPlan> plan);
};
