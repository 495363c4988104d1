#pragma once
// The visible top-level entries of a few folders, each folder read once, and the two look-ups the
// leftover matcher makes in them: entries named exactly so, and entries whose name holds a text.
// One scan asks both for hundreds of applications, so the names are kept in memory; the texts
// given up front are found for all applications together in one pass over the names, any other
// text by a walk over one folder's names.
//
// Paths returned are those of existing entries, a folder's without its trailing "/".

#include <cstddef>
#include <set>
#include <string>
#include <vector>

class UninstallFolderListing {
public:
    using MatchSet = std::set<std::string>;

    // A folder that cannot be read holds nothing.
    UninstallFolderListing(std::vector<std::string> folders, const std::vector<std::string>& containedTexts);

    std::size_t count() const { return folders_.size(); }
    const std::string& folder(std::size_t index) const { return folders_[index].path; }

    MatchSet named(std::size_t folder, const std::string& name) const;
    MatchSet containing(std::size_t folder, const std::string& text) const;

private:
    struct Folder {
        std::string path;
        std::vector<std::string> names;
        std::vector<std::string> urls;   // absolute strings, beside names
        std::vector<std::size_t> byName; // indexes into names, in name order
    };
    struct Hit {
        std::size_t folder;
        std::size_t entry;
    };

    void findTexts(const std::vector<std::string>& texts);
    MatchSet existing(std::size_t folder, const std::vector<std::size_t>& entries) const;

    std::vector<Folder> folders_;
    std::vector<std::string> texts_;     // sorted, each once
    std::vector<std::vector<Hit>> hits_; // beside texts_
};
