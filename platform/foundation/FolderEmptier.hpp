#pragma once
// Empties a folder that a removal has opened and checked, and takes it out of its parent: the
// walk below FolderDescriptor's removals. Not for use outside platform/foundation.
//
// Whatever the tree, one walk holds a few descriptors and a few batches of entries: a folder is
// read a batch at a time and each batch is acted on before the next is read, so a folder of
// millions of entries is never listed whole; the first levels keep their descriptors, and a
// deeper level is closed while the walk is two levels below it and opened again once the walk
// comes back, through the level below it (its ".."), checked to be the folder it saw: each return
// costs one open, so a walk's calls grow with the tree, not with its depth squared. A reopened
// level is read on from where its listing was left where the file system keeps such places (the
// place the kernel gives with each entry); elsewhere (FUSE, overlay) it is read again from its
// start, and what the walk left in it is skipped by name.
//
// Before each entry it acts on, the walk checks that the level still stands at its name in its
// parent: a level moved away is left where it now is, and one with something else at its name
// is given up. A level the walk gives up as no longer the folder it saw makes the whole removal
// "changed" (ESTALE), whatever failed before, so that no second pass takes what stands there now.
// Where the file system keeps no birth, a level is compared by its status-change time too, as
// the walk last left it.
//
// On overlay, writing below a lower-layer folder copies it up, which gives it a new birth and
// status-change time (its upper copy's) and keeps its inode number. So before the walk notes a
// level it goes below there, it has it and the folder below copied up (a change of no owner),
// and compares what they keep from then on.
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
    // it from `parent`. Goes on past what it cannot remove or leaves, and gives the first failure;
    // ESTALE, whatever failed first, once a level was given up as no longer the folder it saw.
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
    // The level on top is done: takes it out of its parent.
    void finish();
    // Whether the level still stands at its name in its parent; when not, it is dropped (gone or
    // moved away) or given up (something else stands there).
    bool standsInPlace(std::size_t at);
    // Opens the parent of the level `at` again through the level's "..".
    void reopenParent(std::size_t at);
    // Looks at the name of the folder found moved away from the level: what stands there now is
    // left, and is a change when it is another item.
    void lookAtAway(std::size_t at);
    // Opens the level again by name from the deepest one open, as when the way through the
    // levels below it is lost.
    void reopenFromAbove(std::size_t at);
    // Whether the folder open at `fd` is still the level as the walk last left it: its
    // status-change time, where no birth is kept.
    std::error_code asLeft(const Level& level, int fd) const;
    // Reads what the level is as the walk goes below it.
    void note(Level& level);
    // Takes a descriptor of the level opened again.
    void adopt(std::size_t at, FileDescriptor fd);
    // The levels from `from` down, left as they now are; giveUp says that the first is no longer
    // the folder the walk saw, and abandon that it could not be gone on with, for `ec`: either way
    // it is named as left in the level above.
    void drop(std::size_t from);
    void giveUp(std::size_t from);
    void abandon(std::size_t at, std::error_code ec);
    // Whether the level keeps its descriptor while the walk is below it.
    bool pinned(std::size_t at) const;
    // Pins the level the walk goes below where it may be, and closes the one above when not.
    void holdOrClose(std::size_t at);
    void close(Level& level);
    void release(Level& level);
    // Whether an entry of this owner may be taken for the requester; always for none, and for
    // root. A folder is worked in only when it is closed for the requester too.
    bool owns(uid_t owner) const;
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
    // The folder that holds the one emptied.
    int parent_ = -1;
    // Whether a listing read on from a saved place, in a descriptor opened again, goes on where it
    // was left.
    bool keepsPlaces_ = true;
    // Whether a folder written below is copied up (overlay) and takes another birth.
    bool copiesUp_ = false;
    bool changed_ = false;
    std::error_code first_;
};
