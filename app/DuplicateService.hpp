#pragma once
// The back end of the duplicate finder: turns the digests of the scan's files into one result
// group per shared digest, sorts the groups into kinds for the screens, and reckons what a clean
// of the ticked copies frees.
//
// A file is named by its absolute file URL text from the listing to the row: the text is parsed,
// never decoded into a path and encoded again, so a "%" or a blank in a name survives.

#include "app/Category.hpp"
#include "app/FolderInfo.hpp"
#include "app/Services.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class DuplicateService : public Services {
public:
    using Progress = FolderInfo::Progress;
    using ShowPercent = FolderInfo::ShowPercent;
    using Done = std::function<void()>;
    // Digest text to the absolute file URL texts of the files that have it.
    using DigestMap = std::map<std::string, std::vector<std::string>>;

    static constexpr std::int64_t moduleIndex = 6;

    // The texts of the placeholder group.
    static constexpr const char* emptyFileName = "Not the same file";
    static constexpr const char* emptyCateName = "No File";
    static constexpr const char* emptyCateDesc = "There are no files available for duplication";
    static constexpr const char* emptyCateType = "";
    static constexpr const char* defaultIcon = "App_Cache";

    enum class duplicateKind : int { video = 0, music = 1, image = 2, documents = 3, other = 4 };

    // One group per digest that two or more files share, in the map's order, `finder` numbering
    // them from 0. A group's rows stand in descending order of their URL texts, unticked, `findex`
    // their position; the group takes its title, size, type and picture from its first row. Each
    // file's values are read now; a file gone or unreadable still gets its row, with fallbacks.
    static std::vector<Category> duplicateCategories(const DigestMap& MD5AndPath);

    // Empties the module's groups on the main queue, builds the new ones on the global queue and
    // publishes them on the main queue, then calls done there once. Returns at once; never calls
    // progress or showPercent.
    static void organizeData(DigestMap MD5AndPath, Progress progress, ShowPercent showPercent, Done done);

    // Whether a group of this type text belongs to the kind: a video, music, image or document
    // type holds one of its kind's terms, an other type holds none of them; letters compared
    // without regard to case.
    static bool isKind(const std::string& type, duplicateKind kind);
    // The groups of the kind, in their order; the placeholder group alone when none is.
    static std::vector<Category> filterFile(const std::vector<Category>& groups, duplicateKind kind);
    // The same over the module's groups in the module table; main queue only.
    static std::vector<Category> filterFile(duplicateKind kind);

    // What a clean of the ticked rows frees. Copies that are hard links to one file free its
    // bytes once, and only when every listed link to it is ticked; a row whose file cannot be
    // looked at counts as a file of its own.
    static std::int64_t freedSize(const std::vector<Category>& groups);
};
