#pragma once
// What the Shredder saw of a file it hands Warden, as one short text: the file's stamp and, for a
// file it listed from a folder the user picked, how many folders down from that folder the file
// lies and what that folder was when it was picked. Warden shreds only the file seen, and one
// listed from a folder only where a removal for the requester would go below that folder.

#include "platform/foundation/ItemStamp.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ShredStamp {
    ItemStamp file;
    // The picked folder a listed file lies in, `depth` names below it (1: directly in it).
    struct Below {
        std::uint32_t depth = 0;
        ItemStamp folder;
        bool operator==(const Below&) const = default;
    };
    // None for a file the user picked by itself.
    std::optional<Below> below;

    // The text that crosses to Warden; fromText reads it back exactly, and gives nothing for a
    // text that is not one (a file that is no regular file, a folder that is none, a depth of 0).
    std::string text() const;
    static std::optional<ShredStamp> fromText(std::string_view text);

    bool operator==(const ShredStamp&) const = default;
};
