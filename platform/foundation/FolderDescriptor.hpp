#pragma once
// An open folder reached from "/" without following a link that anyone but root could have put
// on the way, and the operations on the items inside it, each relative to the folder's
// descriptor. What was checked is what is acted on: once a folder is open, renaming it or
// putting a link where it stood changes nothing about which folder these calls reach.
//
// Links on the way are refused (ELOOP) unless the link and the folder holding it belong to root
// and nobody else may write that folder: no user can have planted such a link ("/tmp" naming
// "/private/tmp" on a Mac), so it is followed. The item itself is never followed.

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/ItemStamp.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <vector>

class RemovedNames;

class FolderDescriptor {
public:
    FolderDescriptor() = default;

    // Opens the folder at an absolute path one component at a time. EINVAL for a path that is not
    // absolute or holds a NUL byte or a "." or ".." component; ENOTDIR when a component is no
    // folder; ELOOP for a link that may not be followed.
    static std::error_code open(const std::string& path, FolderDescriptor& out);
    // Opens, as `open` does, the folder holding the item an absolute path names, and gives the
    // item's name. EINVAL for "/" itself.
    static std::error_code openParent(const std::string& path, FolderDescriptor& folder, std::string& name);
    // Opens the folder as `open` does, but only when root alone can change it and every folder
    // above it (see isClosed). EPERM otherwise; `refused` then names the folder that is not.
    static std::error_code openClosed(const std::string& path, FolderDescriptor& out,
                                      std::string* refused = nullptr);
    // Whether nobody but root (or this process's own user, when that is not root) can change the
    // item: its owner is one of them and nobody else may write it. A folder that others may
    // write passes when it is sticky, since then they cannot move or replace what it holds.
    static bool isClosed(const struct stat& st);
    // Whether root may act on an item of this owner for a requester other than root: it is the
    // requester's or root's.
    static bool isOwnedFor(uid_t owner, uid_t requester);
    // Whether a folder of this status lets root act in it for a requester other than root: it is
    // owned for the requester and nobody else may write it, or it is the requester's own sticky
    // folder, from which others can take out only their own.
    static bool isClosedFor(const struct stat& st, uid_t requester);
    // Opens the folder at an absolute path as `open` does, only while it is the folder `listed`
    // saw (by type and identity; ESTALE otherwise), and from it the folders `below`, one name at a
    // time, never through a link. For a requester other than root every folder opened, the listed
    // one included, must pass isClosedFor (EPERM otherwise): no third user can then have put
    // anything on the way, as a removal for that user goes below a listed folder.
    static std::error_code openBelowListed(const std::string& path, const ItemStamp& listed,
                                           const std::vector<std::string>& below,
                                           std::optional<uid_t> requester, FolderDescriptor& out);

    bool valid() const { return fd_.valid(); }
    int get() const { return fd_.get(); }

    // What the item is, the item itself when it is a link.
    std::error_code stat(const std::string& name, struct stat& st) const;
    // What the item is now, as a stamp (a link as itself): one statx and, where the file system
    // keeps no creation time, the generation of a file or folder. A stamp of type none when the
    // kernel does not tell the type, identity, size and dates.
    std::error_code look(const std::string& name, ItemStamp& now) const;
    // The same inside a folder open as any descriptor (AT_FDCWD and a path for a lone item); an
    // empty name looks at the open item itself.
    static std::error_code lookAt(int folder, const std::string& name, ItemStamp& now);
    // Whether the item is still the one a listing saw: ESTALE when it is not, the kernel's error
    // when it cannot be looked at.
    std::error_code checkListed(const std::string& name, const ItemStamp& listed) const;
    static std::error_code checkListedAt(int folder, const std::string& name, const ItemStamp& listed);
    // Removes a file or link; EISDIR for a folder, with the other errors as the kernel gives them.
    std::error_code unlink(const std::string& name) const;
    // Where unlinkOpenFile sets aside what stands at a name: a folder of this process's own inside
    // the folder of the name, made on first use, kept for the next names of that folder and
    // removed once another folder's turn comes or this goes.
    class Aside {
    public:
        Aside() = default;
        ~Aside() { release(); }
        Aside(const Aside&) = delete;
        Aside& operator=(const Aside&) = delete;
        // Removes the folder aside now, unless it holds something.
        void release();

    private:
        friend class FolderDescriptor;
        FileDescriptor holder_;
        FileDescriptor own_;
        std::string name_;
        dev_t device_ = 0;
        ino_t inode_ = 0;
        std::uint64_t items_ = 0;
    };
    // Removes the name only while it names the open file: ESTALE, and the name left as it is, when
    // another item stands there. Where a user other than the requester (none: this process's own
    // user) and root may change the folder's entries, whatever stands at the name is first moved
    // into `aside`, which nobody else can change, and removed there only when it is the file;
    // anything else is put back.
    std::error_code unlinkOpenFile(const std::string& name, const FileDescriptor& file,
                                   std::optional<uid_t> requester, Aside& aside) const;
    // Removes a file or link, or a folder with everything in it, each folder emptied inside its
    // own descriptor. A folder is emptied only when this process may then take it out of this one.
    // The removal stays on this folder's file system: a folder on another one, or where another
    // mount is, is left as it is (EXDEV). Goes on past what it cannot remove and gives the first
    // failure; ESTALE, whatever failed first, once a folder below was found to be no longer the
    // one the walk saw (see FolderEmptier). onEntry runs before each item and each entry, so a watchdog can
    // tell a large folder from a stuck one. However deep or wide the tree, the walk holds a few descriptors
    // and a batch of entries at a time. A folder is removed as removeSeen does with what a look at it saw.
    std::error_code removeItem(const std::string& name, const std::function<void()>& onEntry = {}) const;
    // The same inside a folder open as any descriptor, for callers that hold one of their own.
    static std::error_code removeItemAt(int folder, const std::string& name,
                                        const std::function<void()>& onEntry = {});
    // Removes the item a look saw at the name, and nothing put there since: what was seen as a
    // file, link or other item is only unlinked (ESTALE when a folder stands there by then), and
    // not even that when it was seen to be the root of a mount (EXDEV); a
    // folder is opened once, never through a link, and emptied through that descriptor only when
    // it is the one seen (ESTALE otherwise), its subfolders each checked against the entry its
    // listing gave. Otherwise as removeItem.
    std::error_code removeSeen(const std::string& name, const ItemStamp& seen,
                               const std::function<void()>& onEntry = {}) const;
    // How a removal goes below the folders it removes. With a requester other than root, this
    // process removes for that user as root does: below a folder it goes only into folders that
    // no user but the requester and root can change, and leaves every entry of a third user (see
    // FolderEmptier). Root asking for itself, like a process removing with its own rights, meets
    // no such rule.
    // `left` hears each item the walk leaves below the one removed, by its path below it ("a/b"),
    // but not the folders that stay only for what is left in them.
    struct Removal {
        std::function<void()> onEntry;
        std::optional<uid_t> requester;
        std::function<void(const std::string& below, bool isFolder)> left;
    };
    // As removeSeen above, the walk below the item going as `how` says.
    std::error_code removeSeen(const std::string& name, const ItemStamp& seen, const Removal& how) const;
    // Looks at the item and removes it, as removeSeen does, only while it is still the one a
    // listing saw: ESTALE, and the item left as it is, when it is not. With removedNames, the
    // removals of one act are counted there, and a file whose other listed names this act
    // removed is not taken as changed for the status change those removals made.
    std::error_code removeListed(const std::string& name, const ItemStamp& listed,
                                 const std::function<void()>& onEntry = {},
                                 RemovedNames* removedNames = nullptr) const;
    // Test seam: runs on the removing thread between the look at an item and its removal, so a
    // test can put another item in its place. Set while no removal runs; empty for none.
    static void setCheckedHook(std::function<void(const std::string& name)> hook);
    // A folder inside this one, never through a link.
    std::error_code openFolder(const std::string& name, FolderDescriptor& out) const;
    std::error_code makeFolder(const std::string& name, mode_t mode) const;
    // Opens a regular file inside this one and gives its status. Whatever is in its place is
    // looked at before it is opened, so a link (ELOOP), a folder (EISDIR), a FIFO, a socket or a
    // device (EINVAL) is never opened, and opening never waits for a FIFO (with O_NONBLOCK, not
    // for a lease its owner holds either: EWOULDBLOCK). The file is opened again through
    // its path descriptor in /proc, which must be mounted.
    std::error_code openRegularFile(const std::string& name, int flags, FileDescriptor& out,
                                    struct stat& st) const;
    // Renames an item into another open folder; never over an item that is already there.
    std::error_code moveItem(const std::string& name, const FolderDescriptor& to,
                             const std::string& newName) const;

private:
    explicit FolderDescriptor(FileDescriptor fd) : fd_(std::move(fd)) {}

    FileDescriptor fd_;
};
