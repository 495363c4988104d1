#pragma once
// Empties a folder that a removal has opened and checked, and takes it out of its parent: the
// walk below FolderDescriptor's removals. Not for use outside platform/foundation.
//
// Whatever the tree, one walk holds a few descriptors and a few batches of entries: a folder is
// read a batch at a time and each batch is acted on before the next is read, so a folder of
// millions of entries is never listed whole; the first levels keep their descriptors, and a
// deeper level is closed while the walk is below it and opened again, level by level from the
// deepest one held, once the walk comes back, each level checked to be the folder it saw and read
// on from where its listing was left (the place the kernel gives with each entry, which file
// systems keep from one open of a folder to the next, as file servers need).
//
// For a requester other than root, this process (root) removes for that user, and goes below the
// folder only where the way to a listed item may go: into folders no user but the requester and
// root can change. An entry of a folder a third user can change, and an entry of a third user, is
// left, and so is every folder that holds it.

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/FolderDescriptor.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <vector>

class FolderEmptier {
public:
    // Opens the folder `name` in `parent`, never through a link, only while it is the folder of
    // that inode and, when `birth` is not 0, that birth (ESTALE otherwise); EXDEV for a folder on
    // another file system than `device`, or a mount's root.
    using Opener = std::error_code (*)(int parent, const char* name, dev_t device, std::uint64_t inode,
                                       std::uint64_t birth, FileDescriptor& out);

    FolderEmptier(Opener open, dev_t device, const FolderDescriptor::Removal& how);
    ~FolderEmptier();
    FolderEmptier(const FolderEmptier&) = delete;
    FolderEmptier& operator=(const FolderEmptier&) = delete;

    // Empties the open folder `folder`, named `name` in `parent` and of inode `inode`, and removes
    // it from `parent`. Goes on past what it cannot remove or leaves, and gives the first failure.
    std::error_code remove(int parent, const std::string& name, std::uint64_t inode, FileDescriptor folder);

    // Levels of one walk, the folder emptied first among them, that keep their descriptors while
    // the walk is below them.
    static constexpr std::size_t kHeldLevels = 16;

private:
    struct Level;
    struct Entry {
        const char* name;
        unsigned char type;
    };

    bool next(Level& level, Entry& entry);
    void take(std::size_t at, const Entry& entry);
    void enter(std::size_t at, const std::string& name, std::uint64_t inode);
    void finish(int parent);
    // Opens the level again from the deepest one held; false when it is lost (the levels from the
    // first that is no longer the folder seen are given up) or may no longer be worked in.
    bool reopen(std::size_t at);
    void abandon(std::size_t from);
    // Whether the level `at` keeps its descriptor while the walk goes below it; closes it when not.
    void holdOrClose(std::size_t at);
    void release(Level& level);
    // Whether an entry of this owner, and a folder of this status, may be worked in for the
    // requester; always for none, and for root.
    bool owns(uid_t owner) const;
    bool closedToOthers(const struct stat& st) const;
    // Says that the entry `name` of the level `at` is left.
    void leave(std::size_t at, const std::string& name, bool isFolder);
    void keep(std::error_code ec);

    const Opener open_;
    const dev_t device_;
    const FolderDescriptor::Removal& how_;
    // Whether this walk removes for a user other than root: then the rules below apply, and its
    // held levels count against the share of such walks. Root asking for itself meets none.
    const bool forOther_;
    std::vector<Level> levels_;
    std::error_code first_;
};
