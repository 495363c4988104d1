#pragma once
// The file system as the system sees it: existence tests, deletion and moves that never follow a
// link inside what they act on, folder creation, shallow listings and deep walks. Paths are byte
// strings, so names that are not valid UTF-8 work like any other. Failures come back as error
// codes (empty on success) or as an absent result; nothing throws.

#include "platform/foundation/DirectoryEnumerator.hpp"
#include "platform/foundation/ItemStamp.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLResourceKey.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class RemovedNames;

class FileManager {
public:
    using DirectoryEnumerator = ::DirectoryEnumerator;
    using DirectoryEnumerationOptions = ::DirectoryEnumerationOptions;

    static FileManager& defaultManager();

    // Whether an item exists at the path; a link at the end of the path is followed, so a link
    // whose target is gone counts as nothing.
    // What tells one version of a file from another: where it lives, its size and when it was last
    // written, to the nanosecond.
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    // The stamp of what the path names, links followed; nothing when it names nothing.
    std::optional<Stamp> stampOfItem(const std::string& path) const;

    bool fileExists(const std::string& path) const;
    bool fileExists(const std::string& path, bool& isDirectory) const;
    // Whether the path names a regular file, a link at its end followed; told without opening
    // it, so neither a pipe there nor a record lock this process holds on the file is disturbed.
    bool isRegularFile(const std::string& path) const;
    // Whether anything is at the path, a link counting as itself (a dangling link is there). False
    // only when the file system says nothing is there; what cannot be looked at counts as there.
    bool itemExists(const std::string& path) const;
    // Whether the item at the path is itself a symbolic link.
    bool isSymbolicLink(const std::string& path) const;
    // What the link at the path says, unfollowed; nothing when the item is no link.
    std::optional<std::string> destinationOfSymbolicLink(const std::string& path) const;
    // The number of names the item at the path has (hard links), a link counting as itself;
    // nothing when it cannot be looked at.
    std::optional<std::uint64_t> linkCount(const std::string& path) const;
    // What else reaches the item at the path, from one look, a link counting as itself: whether
    // it has other names (hard links), and whether it is the root of a mount (see
    // FileDescriptor::isMountRoot), as a file mounted over another file's name is; nothing when it
    // cannot be looked at.
    struct Sharing {
        bool otherNames = false;
        bool mountRoot = false;
    };
    std::optional<Sharing> sharingOf(const std::string& path) const;
    // Whether the item at the path, a link counting as itself, is the root of a mount (see
    // FileDescriptor::isMountRoot); false when it cannot be looked at.
    bool isMountRoot(const std::string& path) const;
    // The path with every link on the way and at its end followed and "." and ".." taken out;
    // nothing when an item on the way is missing or cannot be looked at.
    std::optional<std::string> resolvingSymlinksInPath(const std::string& path) const;
    // Whether this process may remove the item: it exists (a link counts as itself) and its folder
    // lets this process take entries out of it.
    bool isDeletableFile(const std::string& path) const;

    // Removes the item, and for a folder everything in it, as FolderDescriptor::removeItem does:
    // links are removed, not followed, the removal stays on the item's file system, and it goes
    // on past what it cannot remove and reports the first failure.
    std::error_code removeItem(const URL& url) const;
    std::error_code removeItem(const std::string& path) const;
    // Removes entries of one folder, a folder with everything in it, opening the folder once (from
    // "/", through no link a user could have planted) and acting relative to it: a file costs one
    // call, and the unlink's own error says why an entry was not removed. One result per name, in
    // order; a name that is not one entry of the folder ("..", "a/b") is refused.
    // A name with a stamp listed beside it (see ItemStamp; one of type none is not checked) is
    // removed only while it is still that item, as FolderDescriptor::removeListed does: ESTALE,
    // and the item left as it is, when it is not. The check costs one statx, inside the folder
    // already open. Stamps that are given but do not pair with the names, one each, refuse every
    // name (EINVAL). onEntry, when given, runs with the name's position before the item and
    // before each entry inside it. removedNames, when given, counts the removals of the act the
    // call is part of, as FolderDescriptor::removeListed does.
    std::vector<std::error_code> removeItems(const std::string& folder, const std::vector<std::string>& names,
                                             const std::vector<ItemStamp>& listed = {},
                                             const std::function<void(std::size_t)>& onEntry = {},
                                             RemovedNames* removedNames = nullptr) const;
    // Whether the item at the path is still the one a listing saw (see ItemStamp): nothing when it
    // is, ESTALE when it is not, the kernel's error when it cannot be looked at.
    std::error_code checkListedItem(const std::string& path, const ItemStamp& listed) const;
    // Moves an item to a path where nothing is yet. Across file systems the item is copied (links
    // as links, with modes and times) and the original removed; a failed copy leaves the original.
    std::error_code moveItem(const URL& source, const URL& destination) const;
    std::error_code moveItem(const std::string& source, const std::string& destination) const;
    std::error_code createDirectory(const URL& url, bool withIntermediateDirectories) const;
    std::error_code createDirectory(const std::string& path, bool withIntermediateDirectories) const;

    // The entries directly in a folder, sorted by name, as URLs (folders ending in "/"). Only
    // skipsHiddenFiles changes a shallow listing. Nothing when the folder cannot be listed.
    std::optional<std::vector<URL>>
    contentsOfDirectory(const URL& url, const std::optional<std::vector<URLResourceKey>>& keys,
                        DirectoryEnumerationOptions options, std::error_code* error = nullptr) const;
    // The names in a folder, hidden ones included, sorted.
    std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path,
                                                                std::error_code* error = nullptr) const;

    // A walk below a folder (see DirectoryEnumerator); nothing for a URL that is not a file URL.
    std::unique_ptr<DirectoryEnumerator>
    enumerator(const URL& url, std::optional<std::vector<URLResourceKey>> keys,
               DirectoryEnumerationOptions options,
               DirectoryEnumerator::ErrorHandler errorHandler = {}) const;

    // The path as given when something exists there; otherwise, when its folder holds an entry
    // whose name differs from the last component only in ASCII case, that entry's path (the first
    // by name order), since the Mac's disks ignore case and a name may be written either way. The
    // path unchanged when neither is found.
    std::string pathMatchingCase(const std::string& path) const;

    // The whole contents of a regular file; nothing when it cannot be read. The file is opened
    // without waiting: a pipe or a device in its place is refused, never waited on.
    std::optional<std::string> contentsAtPath(const std::string& path) const;
    // The first bytes (up to count) of the regular file at the path, links followed, and its size;
    // opened and refused as contentsAtPath() does.
    struct FileHead {
        std::string bytes;
        std::int64_t size = 0;
        bool operator==(const FileHead&) const = default;
    };
    std::optional<FileHead> headOfRegularFile(const std::string& path, std::size_t count) const;
    // Replaces a file's contents all at once: the bytes go to a new file beside it, are flushed to
    // the disk and the new file is renamed over the old one, so a reader or a crash sees either
    // the old contents or the new, never a mix. The file keeps its mode (0600 for a new one).
    std::error_code replaceContents(const std::string& path, std::string_view data) const;
    // Removes the one regular file at the path; a folder, a link or anything else is refused
    // (EISDIR, ELOOP, EINVAL) and left as it is.
    std::error_code removeRegularFile(const std::string& path) const;

    // The sum of fileSize over everything a walk below the folder with no options and no error
    // handler would yield: hidden items and package contents included, unreadable folders passed
    // over, links counted as themselves. Folders are walked on several threads at once, since the
    // sum does not depend on the order. 0 when the URL names no readable folder.
    std::int64_t totalFileSize(const URL& folder) const;
    // totalFileSize of each folder, the folders walked together so that many small ones keep
    // every thread busy as one large one does.
    std::vector<std::int64_t> totalFileSizes(const std::vector<URL>& folders) const;
    // What the same walk finds below a folder: the sum of its sizes, and how many entries it
    // yields, every one counted whether or not its size could be read.
    struct Contents {
        std::int64_t size = 0;
        std::int64_t entries = 0;
    };
    std::vector<Contents> folderContents(const std::vector<URL>& folders) const;
};
