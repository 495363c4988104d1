/*
 * Builds a stamp from a listing's values, compares it with a later one and carries it as text. The
 * comparisons build on one another: type and identity come first, then size and dates, then the
 * link count that can excuse a moved status-change date. The text is one type letter and seven
 * numbers joined by colons, and the writer and the reader must keep the same field order.
 */
#include "platform/foundation/ItemStamp.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <sys/stat.h>

namespace {

// Indexed by the value of Type, so the order here must follow the enum: "d" at 1 is folder, "f" at
// 2 regular, "o" at 3 other.
constexpr std::string_view kTypeLetters = "-dfo";

// Takes one number off the front of `text`. Unless it is the last, a colon must follow and is
// consumed too, so "12:34" gives 12 and leaves "34". The last number must use up the whole text,
// which refuses trailing characters.
template <typename T> bool readNumber(std::string_view& text, T& out, bool last) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, out);
    if (ec != std::errc()) return false;
    if (last) {
        if (at != end) return false;
        text = {};
        return true;
    }
    if (at == end || *at != ':') return false;
    text.remove_prefix(static_cast<std::size_t>(at - text.data()) + 1);
    return true;
}

template <typename T> void appendNumber(std::string& out, T value) {
    char buffer[32];
    const auto [at, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, ec == std::errc() ? at : buffer);
}

} // namespace

std::error_code ItemStamp::changed() {
    return std::error_code(ESTALE, std::generic_category());
}

ItemStamp::Type ItemStamp::typeOfMode(std::uint32_t mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return Type::folder;
    case S_IFREG:
        return Type::regular;
    default:
        return Type::other;
    }
}

ItemStamp ItemStamp::ofValues(const URLResourceValues& values) {
    ItemStamp stamp;
    // Without type and identity there is nothing to compare later, so the stamp stays at type
    // none.
    if (!values.isDirectory || !values.isRegularFile || !values.fileResourceIdentifier) return stamp;
    // A folder may lack this date, since with a known birth it is judged without it.
    if (!*values.isDirectory && !values.attributeModificationDate) return stamp;
    stamp.type = *values.isDirectory ? Type::folder : *values.isRegularFile ? Type::regular : Type::other;
    stamp.identity = *values.fileResourceIdentifier;
    stamp.size = values.fileSize.value_or(0);
    stamp.modified = values.contentModificationDate.value_or(Date());
    stamp.statusChanged = values.attributeModificationDate.value_or(Date());
    // Held within 32 bits, so an outsized count becomes UINT32_MAX instead of wrapping to a small
    // one.
    stamp.links =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(values.linkCount.value_or(0), 0, UINT32_MAX));
    return stamp;
}

const std::vector<URLResourceKey>& ItemStamp::keys() {
    static const std::vector<URLResourceKey> keys{URLResourceKey::isDirectoryKey,
                                                  URLResourceKey::isRegularFileKey,
                                                  URLResourceKey::fileSizeKey,
                                                  URLResourceKey::contentModificationDateKey,
                                                  URLResourceKey::fileResourceIdentifierKey,
                                                  URLResourceKey::attributeModificationDateKey,
                                                  URLResourceKey::linkCountKey};
    return keys;
}

bool ItemStamp::isSameItem(const ItemStamp& now) const {
    if (now.type != type || now.identity.device != identity.device || now.identity.inode != identity.inode)
        return false;
    // Only the listed birth may be missing: if the listing had one and the new look has 0, the
    // items count as different.
    return identity.birth == 0 || now.identity.birth == identity.birth;
}

bool ItemStamp::hasListedContents(const ItemStamp& now) const {
    return isSameItem(now) && now.size == size && now.modified == modified;
}

bool ItemStamp::matches(const ItemStamp& now, std::uint32_t namesRemoved) const {
    if (!isSameItem(now)) return false;
    // Without a birth, a folder made again under the freed number is told apart only by its
    // status-change date, which every entry made or removed in it moves as well.
    if (type == Type::folder) return identity.birth != 0 || now.statusChanged == statusChanged;
    if (now.size != size || now.modified != modified) return false;
    if (now.statusChanged == statusChanged) return true;
    // Each name removed moved the date; only the removals of the checking act itself excuse it,
    // and only when they account for every name gone.
    return namesRemoved != 0 && std::uint64_t{now.links} + namesRemoved == links;
}

// A regular file may read "f:1:42:0:10:5.5:6:1": device 1, inode 42, no birth, size 10, the two
// dates, then one link.
std::string ItemStamp::text() const {
    if (type == Type::none) return {};
    std::string out(1, kTypeLetters[static_cast<std::size_t>(type)]);
    for (std::uint64_t n : {identity.device, identity.inode, identity.birth}) {
        out.push_back(':');
        appendNumber(out, n);
    }
    out.push_back(':');
    appendNumber(out, size);
    // The shortest texts that read back as the same doubles.
    for (const Date& date : {modified, statusChanged}) {
        out.push_back(':');
        appendNumber(out, date.timeIntervalSince1970);
    }
    out.push_back(':');
    appendNumber(out, links);
    return out;
}

std::optional<ItemStamp> ItemStamp::fromText(std::string_view text) {
    if (text.size() < 2 || text[1] != ':') return std::nullopt;
    const auto letter = kTypeLetters.find(text[0]);
    // Position 0 is refused because a stamp of type none is written as an empty text, not as "-".
    if (letter == std::string_view::npos || letter == 0) return std::nullopt;
    ItemStamp stamp;
    stamp.type = static_cast<Type>(letter);
    text.remove_prefix(2);
    // Each call consumes its field from `text`, and || runs them left to right, so this order must
    // stay that of text().
    if (!readNumber(text, stamp.identity.device, false) || !readNumber(text, stamp.identity.inode, false) ||
        !readNumber(text, stamp.identity.birth, false) || !readNumber(text, stamp.size, false) ||
        !readNumber(text, stamp.modified.timeIntervalSince1970, false) ||
        !readNumber(text, stamp.statusChanged.timeIntervalSince1970, false) ||
        !readNumber(text, stamp.links, true))
        return std::nullopt;
    return stamp;
}
