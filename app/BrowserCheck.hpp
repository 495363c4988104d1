#pragma once
// Which supported browser among the running applications keeps a scan or clean of browser data
// from going ahead: the first application, in the order given, whose name holds "Chrome",
// "Firefox" or "Safari" (exact case, anywhere in the name), named by the setting-table key of the
// text that asks the user to close it.

#include <optional>
#include <string>
#include <vector>

class BrowserCheck {
public:
    BrowserCheck() = delete;

    // "close_chrome_browser", "close_firefox_browser" or "close_safari_browser"; none when no
    // application is one of the three. An application without a name matches nothing.
    static std::optional<std::string> closeBrowserKey(const std::vector<std::optional<std::string>>& names);
};
