#pragma once
// The resource values the system asks of files. Each key costs only what it needs: names and
// flags come from the directory listing, sizes, types and dates from one statx call.

#include <cstdint>
#include <vector>

enum class URLResourceKey : std::uint8_t {
    localizedNameKey,
    pathKey,
    fileSizeKey,
    customIconKey,
    effectiveIconKey,
    isRegularFileKey,
    typeIdentifierKey,
    contentModificationDateKey,
    isDirectoryKey,
    isPackageKey,
    isHiddenKey,
    // The file's identity on its volume: two names with the same one are links to one file.
    fileResourceIdentifierKey,
    // When the item's status last changed (its contents, names, owner or mode): the kernel sets
    // it, so nobody can put it back.
    attributeModificationDateKey,
    // The number of names the item has (hard links).
    linkCountKey,
};

// A set of keys as bits, for the readers.
class URLResourceKeySet {
public:
    constexpr URLResourceKeySet() = default;
    URLResourceKeySet(const std::vector<URLResourceKey>& keys) {
        for (URLResourceKey k : keys)
            insert(k);
    }
    constexpr void insert(URLResourceKey key) { bits_ |= bit(key); }
    constexpr bool contains(URLResourceKey key) const { return (bits_ & bit(key)) != 0; }
    constexpr bool containsAll(URLResourceKeySet other) const { return (bits_ & other.bits_) == other.bits_; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr bool operator==(const URLResourceKeySet&) const = default;
    constexpr URLResourceKeySet operator|(URLResourceKeySet other) const {
        URLResourceKeySet s;
        s.bits_ = bits_ | other.bits_;
        return s;
    }

private:
    static constexpr std::uint32_t bit(URLResourceKey key) { return 1u << static_cast<unsigned>(key); }
    std::uint32_t bits_ = 0;
};
