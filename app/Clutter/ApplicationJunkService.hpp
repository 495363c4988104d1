#pragma once
// The back end of the Clutter module: mail attachments, device backups and the localisations of
// applications for languages the user does not use. Used through its static members only.

#include "app/Category.hpp"
#include "app/FolderInfo.hpp"
#include "app/Services.hpp"
#include "platform/foundation/DirectoryEnumerator.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLResourceKey.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CleanProtocol;

class ApplicationJunkService : public Services {
public:
    using Progress = FolderInfo::Progress;
    using ShowPercent = FolderInfo::ShowPercent;
    using Done = std::function<void()>;
    static constexpr std::int64_t moduleIndex = 3;
    static constexpr const char* APPLICATIONS_PATH = "file:///Applications";

    // Locale codes the locale service may not list but applications ship folders for.
    static constexpr std::array<std::string_view, 31> WHILE_LIST{
        "ach", "an",      "ast", "ay",  "bi", "co", "fur", "gd",    "gn",   "ia", "jv",
        "ku",  "la",      "mi",  "md",  "no", "oc", "qu",  "sa",    "sd",   "se", "su",
        "tet", "tk_Cyrl", "tl",  "tlh", "tt", "wa", "yi",  "zh_CN", "zh_TW"};

    // Scans every category of the module's entry by its type ("Mail", "iTunes", "Localization";
    // others keep their rows), one after another on the caller's thread, then replaces the
    // entry's categories and calls done on the main queue. Every report is posted to the main
    // queue before done. While the module is being cleaned nothing is scanned, only done posted.
    static void scan(Progress progress, ShowPercent showPercent, Done done);
    static void scanMail(Category& category, const Progress& progress, const ShowPercent& showPercent);
    static void scaniTunes(Category& category, const Progress& progress, const ShowPercent& showPercent);
    // Always the applications folder, whatever the category names.
    static void scanLanguages(Category& category, const Progress& progress, const ShowPercent& showPercent);

    // Starts the clean of the ticked rows and returns at once; false when it is refused because
    // the module is being scanned or cleaned.
    static bool cleanModule(std::shared_ptr<CleanProtocol> cleanController);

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
