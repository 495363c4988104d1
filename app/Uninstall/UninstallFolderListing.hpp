#pragma once
// The visible top-level entries of a few folders, each folder read once, and the two look-ups the
// leftover matcher makes in them: entries named exactly so, and entries whose name holds a text.
// One scan asks both for hundreds of applications, so the names are kept in memory; the texts
// given up front are found for all applications together in one pass over the names, any other
// text by a walk over one folder's names.
//
// Paths returned are those of existing entries, a folder's without its trailing "/".
//
// The texts given up front may be claimed by owners (the applications of a scan). A name that
// holds the texts of several owners is the one owner's whose text in it is the longest, the
// closest match: the others are not offered it. A name that is a claimed text without its final
// dot ("com.acme.app.pro" for "com.acme.app.pro.") counts as holding that text. Claims ignore
// letter case ("com.acme.Notes." claims "com.acme.notes.plist"); the look-ups do not.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class UninstallFolderListing {
public:
    using MatchSet = std::set<std::string>;

    // A folder that cannot be read holds nothing.
    UninstallFolderListing(std::vector<std::string> folders, const std::vector<std::string>& containedTexts);
    // The folders listed; their texts come by findTexts.
    explicit UninstallFolderListing(std::vector<std::string> folders);
    // Gives the texts looked for by containment, once: those of `texts`, and those of
    // `textsIfHeld` that a name holds or ends in without the text's final dot. A text that no
    // name holds finds nothing and is closer than nothing, so only these are kept.
    void findTexts(std::vector<std::string> texts, std::vector<std::string> textsIfHeld = {});
    // Whether a text is among those given and kept, letter case aside.
    bool looksFor(const std::string& text) const;

    std::size_t count() const { return folders_.size(); }
    const std::string& folder(std::size_t index) const { return folders_[index].path; }

    MatchSet named(std::size_t folder, const std::string& name) const;
    // The entries named so, letter case aside.
    MatchSet namedIgnoringCase(std::size_t folder, const std::string& name) const;
    MatchSet containing(std::size_t folder, const std::string& text) const;

    // `owner` looks for a text given up front by containment.
    void claim(const std::string& text, const std::string& owner);
    // As containing(), less the entries that hold a text another owner claims (or are named as
    // it without its final dot) and that is longer than every text of `owner`'s they hold.
    MatchSet containing(std::size_t folder, const std::string& text, const std::string& owner) const;

    // `owner` goes by this name (its own name or its identifier), letter case aside.
    void claimName(const std::string& name, const std::string& owner);
    // Whether an owner other than `owner` goes by the name, letter case aside.
    bool nameClaimedElsewhere(const std::string& name, const std::string& owner) const;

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

    MatchSet existing(std::size_t folder, const std::vector<std::size_t>& entries) const;
    std::vector<std::size_t> entriesContaining(std::size_t folder, const std::string& text) const;
    // The position of a text in texts_, letter case aside; nothing when it was not given up front.
    std::optional<std::size_t> knownText(const std::string& text) const;
    bool closerElsewhere(std::size_t folder, std::size_t entry, const std::string& owner) const;

    std::vector<Folder> folders_;
    // The texts given up front, lower-cased, sorted, each once; the names are searched for them
    // lower-cased too, and a look-up checks the letter case of what it finds.
    std::vector<std::string> texts_;
    std::vector<std::vector<Hit>> hits_;                                           // beside texts_
    std::vector<std::vector<std::string>> claims_;                                 // owners, beside texts_
    std::map<std::pair<std::size_t, std::size_t>, std::vector<std::size_t>> held_; // entry to texts_
    std::map<std::string, std::set<std::string>> nameOwners_; // lower-case name to its owners
};
