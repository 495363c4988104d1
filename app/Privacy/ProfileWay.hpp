#pragma once
// The folders a read of a browser's stores went through, from the user's folder down to the
// browser's profile, each as the read saw it (its identity: device, inode, birth). A clean of
// the records that read listed goes ahead only while every one of them is still that folder and
// none is a link: a profile swapped for a link, or for another folder, since the scan holds
// stores the user was never shown.

#include "platform/foundation/ItemStamp.hpp"

#include <string>
#include <utility>
#include <vector>

class ProfileWay {
public:
    // The way to the profile (a path on this host) as it stands now: the user's folder and each
    // folder below it down to the profile, or the profile alone when it lies elsewhere. A way
    // through anything but folders holds nothing.
    static ProfileWay of(const std::string& profile);

    // Keeps the way a read of the browser ("Chrome", "Firefox") saw, for the clean after it.
    static void take(const std::string& browser, const std::string& profile);
    // Whether the browser's profile is still the one its last read saw, through the same folders;
    // false when no read saw one.
    static bool holds(const std::string& browser);

    // Whether every folder of the way is still the one seen.
    bool stands() const;

private:
    // Each folder's path and stamp, the user's folder first; empty for no way.
    std::vector<std::pair<std::string, ItemStamp>> folders_;
};
