/*
 * Writes a stamp as one field, or as three parted by blanks (file, depth, folder), and reads it
 * back field by field, giving nothing at the first that does not fit.
 */
#include "platform/foundation/ShredStamp.hpp"

#include <charconv>

namespace {
// No stamp's text holds a blank.
constexpr char kSeparator = ' ';
} // namespace

std::string ShredStamp::text() const {
    std::string out = file.text();
    if (!below) return out;
    out.push_back(kSeparator);
    out += std::to_string(below->depth);
    out.push_back(kSeparator);
    out += below->folder.text();
    return out;
}

std::optional<ShredStamp> ShredStamp::fromText(std::string_view text) {
    const std::size_t first = text.find(kSeparator);
    ShredStamp stamp;
    // Without a blank, `first` is npos and substr takes the whole text.
    const std::optional<ItemStamp> file = ItemStamp::fromText(text.substr(0, first));
    if (!file || file->type != ItemStamp::Type::regular) return std::nullopt;
    stamp.file = *file;
    if (first == std::string_view::npos) return stamp;
    const std::size_t second = text.find(kSeparator, first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    Below below;
    const char* begin = text.data() + first + 1;
    const char* end = text.data() + second;
    const auto [at, ec] = std::from_chars(begin, end, below.depth);
    // An empty depth or one too big for 32 bits sets `ec`; "2x" stops at the x, short of `end`.
    if (ec != std::errc() || at != end || below.depth == 0) return std::nullopt;
    // Any further blank stays in the folder's text, for ItemStamp::fromText to judge.
    const std::optional<ItemStamp> folder = ItemStamp::fromText(text.substr(second + 1));
    if (!folder || folder->type != ItemStamp::Type::folder) return std::nullopt;
    below.folder = *folder;
    stamp.below = below;
    return stamp;
}
