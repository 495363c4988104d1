#pragma once
// A browser holds its profile while it runs, under whatever program name it was started: Chrome
// with a link "SingletonLock" in its data folder that names its host and process ("host-1234"),
// Firefox with a record lock on ".parentlock" in its profile folder. A link names a process that
// may be gone, or whose number another program has since been given: it holds the profile only
// while the process it names runs the browser. Firefox leaves its link "lock" ("address:+1234")
// behind at every quit, the "+" saying that the record lock is what tells.

#include <cstdint>
#include <string>

class BrowserProfileLock {
public:
    BrowserProfileLock() = delete;

    // Whether the browser a word names ("Chrome", "Firefox", letter case aside) holds the profile
    // the Privacy module reads; Safari keeps no such lock, and any other word holds none.
    static bool isHeld(const std::string& word);
    // Whether the lock link at the path names a process of the host that runs the browser the
    // word names ("Chrome", "Firefox"): its program goes by the browser's name, or, started
    // under a name of its own, it has files of the browser's folder open. A link that names no
    // process, a thread or this program holds nothing.
    static bool isLinkHeld(const std::string& path, const std::string& word, const std::string& folder);
};
