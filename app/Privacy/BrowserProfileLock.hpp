#pragma once
// A browser holds its profile while it runs, under whatever program name it was started: Chrome
// with a link "SingletonLock" in its data folder that names its host and process ("host-1234"),
// Firefox with a link "lock" ("address:+1234") and a record lock on ".parentlock" in its profile
// folder. A link left behind by a browser that crashed names a process that is gone, and holds
// nothing.

#include <string>

class BrowserProfileLock {
public:
    BrowserProfileLock() = delete;

    // Whether the browser a word names ("Chrome", "Firefox", letter case aside) holds the profile
    // the Privacy module reads; Safari keeps no such lock, and any other word holds none.
    static bool isHeld(const std::string& word);
    // Whether a lock link is held: it names a process that runs now, or no process at all (then
    // nothing tells that it was left behind).
    static bool isLinkHeld(const std::string& path);
};
