/*
 * Maps localisation folder names to icon names and walks a folder tree for a caller's block; the
 * host locale is read once and then shared.
 */
#include "app/ApplicationJunkService.hpp"

#include "platform/foundation/FileManager.hpp"

#include <memory>

const Locale& ApplicationJunkService::currentLocale() {
    static const Locale locale = Locale::current();
    return locale;
}

std::string ApplicationJunkService::changeLanguageBriefly(const std::string& name) {
    // The search is case-sensitive and the first match wins, so the order of the tests is part of
    // the result. "French" does not contain "fr", which is why the full name is tested too. A name
    // that matches nothing is returned as it came.
    const auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
    if (has("ar")) return "ar";
    if (has("zh")) return name == "zh_HK" ? "hk" : name == "zh_TW" ? "tw" : "cn";
    if (has("fr") || has("French")) return "fr";
    if (has("de") || has("German")) return "de";
    if (has("it") || has("Italian")) return "it";
    if (has("ja")) return "ja";
    if (has("pt")) return "pt";
    if (has("ru") || has("Russian")) return "ru";
    if (has("es")) return "es";
    if (has("cy")) return "cy";
    if (has("en") || has("uk")) return "en";
    if (name == "ko") return "ko";
    return name;
}

void ApplicationJunkService::languagesIterateDirectory(
    const URL& url, const std::vector<URLResourceKey>& prefetchedProperties,
    const std::function<void(const URL&, DirectoryEnumerator&)>& block) {
    auto walk = FileManager::defaultManager().enumerator(url, prefetchedProperties,
                                                         DirectoryEnumerationOptions::none);
    // A folder that yields no enumerator ends the call without running the block and without
    // telling the caller.
    if (!walk) return;
    while (auto entry = walk->nextObject())
        block(*entry, *walk);
}
