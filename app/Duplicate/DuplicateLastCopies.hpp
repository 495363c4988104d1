#pragma once
// The duplicate groups a clean would take away whole: every copy of them ticked, so the file
// itself would be gone from the disk, not only its spare copies. The clean asks about them first
// and, by default, keeps one copy of each. The similar-photo finder's groups are judged alike, a
// photo there being listed in more than one group at times. Results age: the rule is judged
// against the disk, and a copy keeps the file only while it is still the regular file the scan
// listed, not one removed, edited or put in its place (a link to a ticked copy) since; a look-alike
// keeps its shot while it is still the photo listed with the size and content date the scan saw,
// whatever became of its mode or status (see CleanPlan::Groups). The clean engine judges the
// groups the same way and leaves one whose unticked items keep nothing.

#include "app/Category.hpp"
#include "app/CleanPlan.hpp"
#include "app/FolderInfo.hpp"

#include <cstddef>
#include <vector>

class DuplicateLastCopies {
public:
    DuplicateLastCopies() = delete;

    // The positions of the groups with a ticked copy on the disk and no unticked copy there.
    static std::vector<std::size_t> groupsLosingEveryCopy(const std::vector<Category>& groups,
                                                          CleanPlan::Groups kind = CleanPlan::Groups::copies);
    // Unticks the first copy still on the disk of each of those groups that still loses every copy
    // by then, in every group that lists that file; their marks follow.
    static void keepFirstCopy(std::vector<Category>& groups, const std::vector<std::size_t>& which,
                              CleanPlan::Groups kind = CleanPlan::Groups::copies);
    // Ticks every copy of those groups, for a clean that is to take them whole: an unticked copy
    // that keeps nothing would have the engine leave the group.
    static void tickEveryCopy(std::vector<Category>& groups, const std::vector<std::size_t>& which);
};
