#pragma once
// What a listing saw of an item, so that an act on it later can tell whether its name still stands
// for the same thing: its type and identity, and for anything but a folder its size and content
// modification date. A folder's contents keep changing (caches, logs), so a folder is judged by
// its type and identity alone.

#include "platform/foundation/Date.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

struct ItemStamp {
    // none: nothing was listed of the item; other: a link, a FIFO, a socket or a device.
    enum class Type : std::uint8_t { none, folder, regular, other };

    Type type = Type::none;
    FileResourceIdentifier identity;
    std::int64_t size = 0;
    Date modified;

    // The type of an item of this mode (the file-type bits of a stat's mode).
    static Type typeOfMode(std::uint32_t mode);
    // The stamp a listing's values give: read with the directory, regular-file, identity, size
    // and date keys. Of type none when they do not tell the type and identity.
    static ItemStamp ofValues(const URLResourceValues& values);
    // Whether an item of this mode, identity, size and modification time is the one listed.
    bool matches(std::uint32_t mode, FileResourceIdentifier now, std::int64_t nowSize, std::int64_t seconds,
                 std::int64_t nanoseconds) const;

    // The stamp as one short text, as it crosses to another process; "" for none. fromText reads
    // it back exactly, and gives nothing for a text that is not one.
    std::string text() const;
    static std::optional<ItemStamp> fromText(std::string_view text);

    // The error that says an item is no longer the one listed: ESTALE.
    static std::error_code changed();

    bool operator==(const ItemStamp&) const = default;
};
