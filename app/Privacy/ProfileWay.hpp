#pragma once
// The folders a read of a browser's stores went through, from the user's folder down to the
// browser's profile, each as the read saw it: whether its name was a link, and the identity
// (device, inode, birth) of the folder it led to. The user may keep any of these folders
// elsewhere behind a link, as the browser follows it, so the read follows it too. A clean of the
// records that read listed goes ahead only while the way is still the one seen: each name a link
// where it was one and a folder where it was one, leading to the same folders. A profile swapped
// for a link, for another folder, or reached through a link put elsewhere since the scan holds
// stores the user was never shown.

#include "platform/foundation/ItemStamp.hpp"

#include <string>
#include <vector>

class ProfileWay {
public:
    // The way to the profile (a path on this host) as it stands now: the user's folder and each
    // folder below it down to the profile, or the profile alone when it lies elsewhere. A way
    // that leads to anything but folders holds nothing.
    static ProfileWay of(const std::string& profile);

    // Keeps the way a read of the browser ("Chrome", "Firefox") saw, for the clean after it.
    static void take(const std::string& browser, const std::string& profile);
    // Whether the browser's profile is still the one its last read saw, through the same way;
    // false when no read saw one.
    static bool holds(const std::string& browser);

    // Whether every name of the way is still what it was and leads to the folder seen.
    bool stands() const;

private:
    struct Step {
        std::string path;
        // Whether the name itself was a link.
        bool link = false;
        // The folder the name led to.
        ItemStamp folder;
    };
    // Each step of the way, the user's folder first; empty for no way.
    std::vector<Step> steps_;
};
