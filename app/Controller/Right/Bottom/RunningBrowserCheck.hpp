#pragma once
// Browser traces are neither scanned, reviewed nor cleaned while a browser runs: their stores are
// the browser's open files, and what was written back would be overwritten or half read. The
// check looks through the user's running applications and, at the first browser, asks the user
// to close it. The Privacy screens and the dashboard's scan of all modules ask it.
// The uninstaller asks it for the program files the user's processes run.

#include <optional>
#include <string>
#include <vector>

class RunningBrowserCheck {
public:
    RunningBrowserCheck() = delete;

    // Who asks: the Privacy screens and the dashboard name Safari's request by different keys.
    enum class Asker { privacy, dashboard };

    // The setting-table key of the request to close the first running browser; nothing when none
    // of Chrome, Firefox and Safari runs nor holds its profile's lock.
    static std::optional<std::string> runningBrowserKey(Asker asker = Asker::privacy);
    // Whether a running application's name holds the word ("Chrome", "Firefox", "Safari").
    static bool isRunning(const std::string& word);
    // The program files the user's processes run, as the workspace gives them.
    static std::vector<std::string> runningPrograms();
    // True when no browser runs; otherwise shows the request, waits until the user dismisses it,
    // and gives false.
    static bool closeBowser(Asker asker = Asker::privacy);
};
