#include "app/Uninstall/UninstallFolderListing.hpp"

#include "app/Services.hpp"
#include "platform/foundation/AsciiCase.hpp"
#include "platform/foundation/FileManager.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

namespace {

// Every text of a set found in one pass over a name (an Aho-Corasick automaton), so the cost of a
// scan's containment look-ups grows with the number of names, not names times applications.
// The texts are lower-case, and a name's capitals read as their lower-case letters. A scan's texts
// are the identifiers of every bundle installed, tens of thousands: a node keeps only the moves
// its texts make, as a list of its children, and a byte no move takes falls back along the
// node's suffix link.
class TextSet {
public:
    // The texts sorted, each once.
    explicit TextSet(const std::vector<std::string>& texts) {
        for (std::size_t c = 0; c < 256; ++c)
            fold_[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // Sorted texts make the trie depth first: each text is a path from where it parts from
        // the one before, and a node's new child comes after the child that text went through.
        auto shared = [&texts](std::size_t i) {
            std::size_t common = 0;
            if (i == 0) return common;
            const std::string& before = texts[i - 1];
            const std::string& text = texts[i];
            while (common < before.size() && common < text.size() && before[common] == text[common])
                ++common;
            return common;
        };
        std::size_t count = 1;
        for (std::size_t i = 0; i < texts.size(); ++i)
            count += texts[i].size() - shared(i);
        nodes_.reserve(count);
        nodes_.push_back(Node{});
        std::vector<std::int32_t> path = {0}; // the nodes of the text before, by depth
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string_view text = texts[i];
            if (text.empty()) continue;
            const std::size_t common = shared(i);
            // The text before went on through the last child of the node where this one parts.
            const std::int32_t lastChild = path.size() > common + 1 ? path[common + 1] : -1;
            path.resize(common + 1);
            for (std::size_t d = common; d < text.size(); ++d) {
                const auto made = static_cast<std::int32_t>(nodes_.size());
                Node node;
                node.byte = static_cast<unsigned char>(text[d]);
                nodes_.push_back(node);
                if (d == common && lastChild >= 0)
                    at(lastChild).sibling = made;
                else
                    at(path.back()).firstChild = made;
                path.push_back(made);
            }
            at(path.back()).text = static_cast<std::int32_t>(i);
        }
        link();
    }

    // Calls found(i) for every text i the name holds, once for each time it occurs.
    template <class Found> void search(std::string_view name, Found&& found) const {
        std::int32_t node = 0;
        for (unsigned char c : name) {
            node = next(node, fold_[c]);
            for (std::int32_t s = at(node).text >= 0 ? node : at(node).outLink; s != 0; s = at(s).outLink)
                found(static_cast<std::size_t>(at(s).text));
        }
    }

private:
    struct Node {
        std::int32_t firstChild = -1;
        std::int32_t sibling = -1; // the parent's next child, by byte
        std::int32_t text = -1;    // the text that ends here, or -1
        std::int32_t fallback = 0; // the longest proper suffix that is a node; 0 for the root
        std::int32_t outLink = 0;  // the nearest shorter node where a text ends; 0 for none
        unsigned char byte = 0;    // the move that leads here
    };

    Node& at(std::int32_t node) { return nodes_[static_cast<std::size_t>(node)]; }
    const Node& at(std::int32_t node) const { return nodes_[static_cast<std::size_t>(node)]; }

    // The node's own move on the byte, or -1.
    std::int32_t child(std::int32_t node, unsigned char c) const {
        for (std::int32_t n = at(node).firstChild; n >= 0 && at(n).byte <= c; n = at(n).sibling)
            if (at(n).byte == c) return n;
        return -1;
    }

    // Where the byte leads from the node: its own move, else its suffix link's, down to the root,
    // whose moves are a table: most bytes of a name end there.
    std::int32_t next(std::int32_t node, unsigned char c) const {
        for (; node != 0; node = at(node).fallback) {
            const std::int32_t to = child(node, c);
            if (to >= 0) return to;
        }
        return fromRoot_[c];
    }

    // Breadth first, so a node's suffix link is complete before its children take theirs.
    void link() {
        std::deque<std::int32_t> queue;
        for (std::int32_t n = at(0).firstChild; n >= 0; n = at(n).sibling) {
            fromRoot_[at(n).byte] = n;
            queue.push_back(n);
        }
        while (!queue.empty()) {
            const std::int32_t node = queue.front();
            queue.pop_front();
            for (std::int32_t to = at(node).firstChild; to >= 0; to = at(to).sibling) {
                const std::int32_t f = next(at(node).fallback, at(to).byte);
                at(to).fallback = f;
                at(to).outLink = at(f).text >= 0 ? f : at(f).outLink;
                queue.push_back(to);
            }
        }
    }

    std::array<unsigned char, 256> fold_{};
    std::array<std::int32_t, 256> fromRoot_{}; // 0 where the root has no move
    std::vector<Node> nodes_;
};

} // namespace

UninstallFolderListing::UninstallFolderListing(std::vector<std::string> folders,
                                               const std::vector<std::string>& containedTexts)
    : UninstallFolderListing(std::move(folders)) {
    findTexts(containedTexts);
}

UninstallFolderListing::UninstallFolderListing(std::vector<std::string> folders) {
    FileManager& fm = FileManager::defaultManager();
    for (std::string& path : folders) {
        Folder folder;
        auto entries = fm.contentsOfDirectory(URL::fileURLWithPath(path, true), std::vector<URLResourceKey>{},
                                              DirectoryEnumerationOptions::skipsHiddenFiles);
        folder.path = std::move(path);
        if (entries) {
            folder.names.reserve(entries->size());
            folder.urls.reserve(entries->size());
            for (const URL& entry : *entries) {
                folder.names.push_back(entry.lastPathComponent());
                folder.urls.push_back(entry.absoluteString());
            }
        }
        folder.byName.resize(folder.names.size());
        for (std::size_t i = 0; i < folder.byName.size(); ++i)
            folder.byName[i] = i;
        const auto& names = folder.names;
        auto byText = [&names](std::size_t a, std::size_t b) { return names[a] < names[b]; };
        if (!std::is_sorted(folder.byName.begin(), folder.byName.end(), byText))
            std::sort(folder.byName.begin(), folder.byName.end(), byText);
        folders_.push_back(std::move(folder));
    }
}

namespace {

// The texts, lower-cased, sorted, each once.
std::vector<std::string> loweredSet(std::vector<std::string> texts) {
    std::erase_if(texts, [](const std::string& text) { return text.empty(); });
    for (std::string& text : texts)
        text = AsciiCase::lowered(text);
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

} // namespace

void UninstallFolderListing::findTexts(std::vector<std::string> texts, std::vector<std::string> textsIfHeld) {
    texts_ = loweredSet(std::move(texts));
    if (!textsIfHeld.empty()) {
        // A name with a dot after it holds the text when the name holds it or ends in it without
        // its final dot: more than the look-ups need, never less.
        std::vector<std::string> maybe = loweredSet(std::move(textsIfHeld));
        std::vector<char> held(maybe.size(), 0);
        const TextSet set(maybe);
        std::string dotted;
        for (const Folder& folder : folders_) {
            for (const std::string& name : folder.names) {
                dotted.assign(name);
                dotted.push_back('.');
                set.search(dotted, [&held](std::size_t text) { held[text] = 1; });
            }
        }
        for (std::size_t i = 0; i < maybe.size(); ++i)
            if (held[i]) texts_.push_back(std::move(maybe[i]));
    }
    std::sort(texts_.begin(), texts_.end());
    texts_.erase(std::unique(texts_.begin(), texts_.end()), texts_.end());
    hits_.assign(texts_.size(), {});
    claims_.assign(texts_.size(), {});
    if (texts_.empty()) return;

    const TextSet set(texts_);
    // The entry each text was last found in, so a text held twice by a name counts once.
    std::vector<Hit> last(texts_.size(), Hit{folders_.size(), 0});
    for (std::size_t f = 0; f < folders_.size(); ++f) {
        const auto& names = folders_[f].names;
        for (std::size_t e = 0; e < names.size(); ++e) {
            set.search(names[e], [&](std::size_t text) {
                Hit& seen = last[text];
                if (seen.folder == f && seen.entry == e) return;
                seen = Hit{f, e};
                hits_[text].push_back(seen);
                held_[{f, e}].push_back(text);
            });
        }
    }
}

UninstallFolderListing::MatchSet
UninstallFolderListing::existing(std::size_t folder, const std::vector<std::size_t>& entries) const {
    MatchSet found;
    FileManager& fm = FileManager::defaultManager();
    for (std::size_t entry : entries) {
        std::string path = Services::handleString(folders_[folder].urls[entry]);
        // A folder's URL ends in "/"; its row, its clean and the fixed list all name it without.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (!path.empty() && fm.fileExists(path)) found.insert(std::move(path));
    }
    return found;
}

UninstallFolderListing::MatchSet UninstallFolderListing::named(std::size_t folder,
                                                               const std::string& name) const {
    const Folder& f = folders_[folder];
    auto at =
        std::lower_bound(f.byName.begin(), f.byName.end(), name,
                         [&f](std::size_t entry, const std::string& key) { return f.names[entry] < key; });
    if (at == f.byName.end() || f.names[*at] != name) return {};
    return existing(folder, {*at});
}

UninstallFolderListing::MatchSet UninstallFolderListing::namedIgnoringCase(std::size_t folder,
                                                                           const std::string& name) const {
    const std::string wanted = AsciiCase::lowered(name);
    std::vector<std::size_t> entries;
    const auto& names = folders_[folder].names;
    for (std::size_t e = 0; e < names.size(); ++e)
        if (names[e].size() == wanted.size() && AsciiCase::lowered(names[e]) == wanted) entries.push_back(e);
    return existing(folder, entries);
}

void UninstallFolderListing::claimName(const std::string& name, const std::string& owner) {
    if (!name.empty()) nameOwners_[AsciiCase::lowered(name)].insert(owner);
}

bool UninstallFolderListing::nameClaimedElsewhere(const std::string& name, const std::string& owner) const {
    const auto owners = nameOwners_.find(AsciiCase::lowered(name));
    if (owners == nameOwners_.end()) return false;
    return std::any_of(owners->second.begin(), owners->second.end(),
                       [&owner](const std::string& other) { return other != owner; });
}

bool UninstallFolderListing::looksFor(const std::string& text) const {
    return knownText(text).has_value();
}

std::optional<std::size_t> UninstallFolderListing::knownText(const std::string& text) const {
    const std::string key = AsciiCase::lowered(text);
    auto known = std::lower_bound(texts_.begin(), texts_.end(), key);
    if (known == texts_.end() || *known != key) return std::nullopt;
    return static_cast<std::size_t>(known - texts_.begin());
}

std::vector<std::size_t> UninstallFolderListing::entriesContaining(std::size_t folder,
                                                                   const std::string& text) const {
    std::vector<std::size_t> entries;
    const auto& names = folders_[folder].names;
    if (const auto known = knownText(text)) {
        for (const Hit& hit : hits_[*known])
            if (hit.folder == folder && names[hit.entry].find(text) != std::string::npos)
                entries.push_back(hit.entry);
    } else {
        for (std::size_t e = 0; e < names.size(); ++e)
            if (names[e].find(text) != std::string::npos) entries.push_back(e);
    }
    return entries;
}

UninstallFolderListing::MatchSet UninstallFolderListing::containing(std::size_t folder,
                                                                    const std::string& text) const {
    return existing(folder, entriesContaining(folder, text));
}

void UninstallFolderListing::claim(const std::string& text, const std::string& owner) {
    if (const auto known = knownText(text)) claims_[*known].push_back(owner);
}

bool UninstallFolderListing::closerElsewhere(std::size_t folder, std::size_t entry,
                                             const std::string& owner) const {
    std::size_t own = 0;
    std::size_t other = 0;
    auto weigh = [&](std::size_t t) {
        for (const std::string& claimant : claims_[t]) {
            std::size_t& best = claimant == owner ? own : other;
            best = std::max(best, texts_[t].size());
        }
    };
    if (auto held = held_.find({folder, entry}); held != held_.end())
        for (std::size_t t : held->second)
            weigh(t);
    // An entry named exactly as a claimed text without its final dot (an identifier) is claimed
    // as closely as by that text.
    if (const auto exact = knownText(folders_[folder].names[entry] + ".")) weigh(*exact);
    return other > own;
}

UninstallFolderListing::MatchSet UninstallFolderListing::containing(std::size_t folder,
                                                                    const std::string& text,
                                                                    const std::string& owner) const {
    std::vector<std::size_t> entries = entriesContaining(folder, text);
    std::erase_if(entries, [&](std::size_t e) { return closerElsewhere(folder, e, owner); });
    return existing(folder, entries);
}
