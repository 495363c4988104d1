/*
 * Feeds lists of application names to closeBrowserKey() and checks which key comes back, or that
 * none does.
 */
#include "app/BrowserCheck.hpp"

#include <gtest/gtest.h>

TEST(BrowserCheckTest, TheFirstRunningBrowserInListOrder) {
    using Names = std::vector<std::optional<std::string>>;
    struct Case {
        Names names;
        std::optional<std::string> key;
    };
    // Part of a name is enough, but case counts: "Chromebook Recovery" matches and "chrome" does
    // not. The earlier name wins, so Safari ahead of Google Chrome gives Safari's key. Missing
    // names are passed over.
    const Case cases[] = {
        {{}, std::nullopt},
        {{"Finder", "Terminal"}, std::nullopt},
        {{"Finder", "Google Chrome"}, "close_chrome_browser"},
        {{"Safari", "Google Chrome"}, "close_safari_browser"},
        {{"Firefox Nightly"}, "close_firefox_browser"},
        {{"Technology Preview Safari"}, "close_safari_browser"},
        {{"chrome", "firefox", "SAFARI"}, std::nullopt},
        {{std::nullopt, "Chromebook Recovery"}, "close_chrome_browser"},
        // A name holding two words takes the earlier row.
        {{"Safari Chrome Bridge"}, "close_chrome_browser"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& n : c.names)
            shown += (n ? *n : "<none>") + ", ";
        EXPECT_EQ(BrowserCheck::closeBrowserKey(c.names), c.key) << shown;
    }
}
