/*
 * Tests each application name in turn against all three words, so the order of the applications
 * decides; the order of the rows matters only within one name.
 */
#include "app/BrowserCheck.hpp"

#include <utility>

std::optional<std::string>
BrowserCheck::closeBrowserKey(const std::vector<std::optional<std::string>>& names) {
    static const std::pair<const char*, const char*> rows[] = {
        {"Chrome", "close_chrome_browser"},
        {"Firefox", "close_firefox_browser"},
        {"Safari", "close_safari_browser"},
    };
    for (const auto& name : names) {
        if (!name) continue;
        for (const auto& [word, key] : rows)
            if (name->find(word) != std::string::npos) return key;
    }
    return std::nullopt;
}
