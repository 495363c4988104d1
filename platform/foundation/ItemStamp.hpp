#pragma once
// What a listing saw of an item, so that an act on it later can tell whether its name still stands
// for the same thing: its type and identity (birth included, see FileResourceIdentifier), and for
// anything but a folder its size, content modification date and status-change date, which the
// kernel alone sets, so an edit whose size and date are put back still shows. Removing one of a
// file's names changes that date too; only the act that removed the file's other listed names
// itself can excuse that (see RemovedNames). A folder's contents keep changing (caches, logs), so
// a folder is judged by its type and identity alone, except where no birth could be read: a
// folder made again under a freed inode number would then pass, so its status-change date is
// compared too, and a folder whose entries changed since it was listed is taken as changed.

#include "platform/foundation/Date.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

struct ItemStamp {
    // none: nothing was listed of the item; other: a link, a FIFO, a socket or a device.
    enum class Type : std::uint8_t { none, folder, regular, other };

    Type type = Type::none;
    FileResourceIdentifier identity;
    std::int64_t size = 0;
    Date modified;
    Date statusChanged;
    // The names the item had (hard links); 0 when not listed.
    std::uint32_t links = 0;
    // Whether a look found the item to be the root of a mount; never listed, sent or compared.
    bool mountRoot = false;

    // The type of an item of this mode (the file-type bits of a stat's mode).
    static Type typeOfMode(std::uint32_t mode);
    // The stamp a listing's values give: read with the directory, regular-file, identity, size,
    // date, status-change date and link-count keys. Of type none when they do not tell the type and identity,
    // or for anything but a folder, its status-change date.
    static ItemStamp ofValues(const URLResourceValues& values);
    // Those keys, for a look made to stamp an item.
    static const std::vector<URLResourceKey>& keys();
    // Whether the item now seen (a stamp of what a look at it gives) is the one listed. A birth
    // the listing could not read (0) is not compared; a folder's status-change date is, then.
    // namesRemoved: how many of the file's other listed names the checking act has removed
    // itself; the status change is excused only when those removals account for every name the
    // file has lost since the listing.
    bool matches(const ItemStamp& now, std::uint32_t namesRemoved = 0) const;
    // Whether the item now seen is the one listed by its type and identity alone, whatever
    // became of its contents and status since.
    bool isSameItem(const ItemStamp& now) const;
    // Whether the item now seen is the one listed, of the size and content modification date it
    // had, whatever became of its mode or status since.
    bool hasListedContents(const ItemStamp& now) const;

    // The stamp as one short text, as it crosses to another process; "" for none. fromText reads
    // it back exactly, and gives nothing for a text that is not one.
    std::string text() const;
    static std::optional<ItemStamp> fromText(std::string_view text);

    // The error that says an item is no longer the one listed: ESTALE.
    static std::error_code changed();

    bool operator==(const ItemStamp&) const = default;
};
