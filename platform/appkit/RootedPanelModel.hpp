#pragma once
// What the open panel does while TIDVEL_ROOT stands for the Mac's "/", apart from its widget: the
// folder it shows and what lies in it, its places and the way up, and what a typed path or a pick
// names. Every path here is a Mac path, the root being "/": a typed path is read as one ("~" the
// home, a relative one from the folder shown, a "file://" address decoded), never as a path of
// the host. No link below the root is followed: links are listed as links and refused, as is a
// path that climbs above "/", so no pick leads out of the root.

#include "platform/appkit/OpenPanel.hpp"

#include <optional>
#include <string>
#include <vector>

class RootedPanelModel {
public:
    enum class Kind { folder, file, link };
    struct Entry {
        std::string name;
        std::string path;
        Kind kind = Kind::file;
    };
    struct Place {
        std::string name;
        std::string path;
        bool operator==(const Place&) const = default;
    };
    enum class Refusal { none, outside, link, missing, notAPath };
    // What a typed text or a pick names, or why it is refused: then the path is the one the
    // refusal speaks of (the link on the way, the path that names nothing, the text typed).
    struct Named {
        std::string path;
        Refusal refusal = Refusal::none;
        bool operator==(const Named&) const = default;
    };

    // The root is the host folder that stands for "/"; the home is the Mac path of the user's home.
    RootedPanelModel(const OpenPanel& settings, std::string root, std::string home);

    std::string hostPath(const std::string& macPath) const;
    // The Mac path of the user's home.
    const std::string& home() const { return home_; }

    // The folder the panel opens on: the one the panel is given (a host path inside the root or a
    // Mac path), else the home, else "/".
    std::string startFolder() const;
    // The folder shown.
    const std::string& folder() const { return folder_; }
    // Shows a folder; false, and nothing changes, for anything the panel does not open.
    bool showFolder(const std::string& macPath);
    // What the folder shown holds that the panel offers, sorted by name.
    std::vector<Entry> entries() const;
    // The folder that holds the one shown; nothing at "/".
    std::optional<std::string> enclosingFolder() const;
    // The root, the home named after its folder and the usual folders of a home, those there.
    std::vector<Place> places() const;

    // What the text typed in the path field names.
    Named typed(const std::string& text) const;
    // The path made plain ("." and ".." taken out), or why it is refused.
    Named checked(const std::string& macPath) const;
    bool isFolder(const std::string& macPath) const;
    // Whether the panel's settings let the item be chosen.
    bool takes(const std::string& macPath) const;
    // The sentence that tells the user of a refusal, in the panel's words.
    std::string refusalText(const Named& named) const;

private:
    const OpenPanel settings_;
    const std::string root_;     // as TIDVEL_ROOT names it
    const std::string realRoot_; // links resolved
    const std::string home_;
    std::string folder_ = "/";
};
