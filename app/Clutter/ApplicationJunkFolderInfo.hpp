#pragma once
// The finders of the Clutter scan. Each runs on the caller's thread to its end and posts its
// progress and percent reports to the main queue; the rows it returns are plain FolderInfo nodes.

#include "app/FolderInfo.hpp"
#include "app/Language.hpp"
#include "platform/foundation/Locale.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class ApplicationJunkFolderInfo : public FolderInfo {
public:
    using FolderInfo::FolderInfo;
    using Rows = std::pair<NodeList, std::int64_t>;
    using FolderNames = std::unordered_set<std::string>;

    // Every attachment file of the accounts that Mail's settings name, flat, numbered on across
    // accounts: the files below a folder named "Attachments" in an account, and those whose own
    // name holds the word. Names from the settings that would lead out of the data folder are
    // refused.
    static Rows getMailInfoList(const FolderUrl& url, const Progress& progress,
                                const ShowPercent& showPercent);
    // One row per backup folder (one holding an "Info.plist") directly in the folder, named
    // "<device>--<product>", dated by its last backup, sized in full.
    static Rows getiTunesInfoList(const FolderUrl& url, const Progress& progress,
                                  const ShowPercent& showPercent);

    // One row per application at the top of the folder (a Mac path URL such as
    // "file:///Applications") that holds localisation folders of unused languages, those folders
    // as its children. One percent step of 1/n per top-level entry. The packs are worked out
    // once for the whole folder.
    static Rows getLanguagesInfoList(const std::string& curl, const Progress& progress,
                                     const ShowPercent& showPercent);
    static Rows getLanguagesInfoList(const std::string& curl, const Progress& progress,
                                     const ShowPercent& showPercent, const std::vector<Language>& packs);
    // The row of one top-level entry with the unused localisation folders found anywhere inside
    // it; size 0 when there are none. Each bundle keeps its own interface: "Base.lproj", the
    // folders of the development region its own Info.plist names and the last localisation it
    // has are never among them, for the application as for every bundle inside it.
    static std::shared_ptr<FolderInfo> matchLanguage(const URL& url, const FolderNames& unusedFolders);
    // The folders of every pack the user does without.
    static FolderNames unusedFolderNames(const std::vector<Language>& packs);

    // One pack per candidate locale (the locale service's identifiers and the extra codes),
    // ordered by name, enabled when the user does not use it.
    static std::vector<Language> getLanguagePacks();
    static std::vector<Language> getLanguagePacks(const Locale& current,
                                                  const std::vector<std::string>& preferred,
                                                  const std::vector<std::string>& available);
    // The identifiers the user reads: each preferred tag's language, its whole tag in "_" form,
    // its language with script and the usual identifiers of that script, "en", and the current
    // locale with its language.
    static std::unordered_set<std::string> inUseIdentifiers(const Locale& current,
                                                            const std::vector<std::string>& preferred);
    // The folder names of one candidate identifier.
    static std::vector<std::string> languageFolders(const std::string& identifier);
};
