#pragma once
// The back end of the Clutter module: mail attachments, device backups and the localisations of
// applications for languages the user does not use. Used through its static members only.

#include "app/Services.hpp"
#include "platform/foundation/DirectoryEnumerator.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLResourceKey.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ApplicationJunkService : public Services {
public:
    static constexpr std::int64_t moduleIndex = 3;
    static constexpr const char* APPLICATIONS_PATH = "file:///Applications";

    // Locale codes the locale service may not list but applications ship folders for.
    static constexpr std::array<std::string_view, 31> WHILE_LIST{
        "ach", "an",      "ast", "ay",  "bi", "co", "fur", "gd",    "gn",   "ia", "jv",
        "ku",  "la",      "mi",  "md",  "no", "oc", "qu",  "sa",    "sd",   "se", "su",
        "tet", "tk_Cyrl", "tl",  "tlh", "tt", "wa", "yi",  "zh_CN", "zh_TW"};

    // The host's locale as it was at first use, for naming languages: the program's own
    // interface-language switch does not change it.
    static const Locale& currentLocale();

    // The icon name for a localisation folder's base name ("fr", "French", "zh_TW" …).
    static std::string changeLanguageBriefly(const std::string& name);

    // Calls block with every entry below the folder, hidden entries and package contents
    // included, links not followed; the block may skip the entry's descendants through the walk.
    static void languagesIterateDirectory(const URL& url,
                                          const std::vector<URLResourceKey>& prefetchedProperties,
                                          const std::function<void(const URL&, DirectoryEnumerator&)>& block);
};
