#pragma once
// The values of one item for the keys asked for; a key not asked for, or one the item has no value
// for (a folder has no fileSize), is absent.
//
// Sizes are the logical length of a file. isDirectory and isRegularFile describe the item itself,
// never what a link points to. isHidden means a name that starts with ".". isPackage is a folder
// whose extension is a package extension (app, bundle, framework, ..., the document packages of
// the common applications: photolibrary, band, fcpbundle, pages, sparsebundle, xcarchive, ...);
// a lone folder that holds Contents/Info.plist or Contents/PkgInfo is one too (in a walk the
// name alone tells, and a walk that skips package contents never yields what such a folder
// holds). The type identifier comes from the extension. This platform keeps no custom icons, so
// customIcon is always absent; effectiveIcon is a lazy handle on the item's own icon.

#include "platform/foundation/Date.hpp"
#include "platform/foundation/ImageHandle.hpp"
#include "platform/foundation/URLResourceKey.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The device and the inode of an item, links not followed, and its birth, since a file system
// hands a freed inode number out again at once: the creation time in nanoseconds since 1970 or,
// where the file system keeps none, the inode's generation number with the top bit set (see
// birthGeneration); 0 when it keeps neither. A new item never inherits the birth of the one whose
// number it takes.
struct FileResourceIdentifier {
    static constexpr std::uint64_t birthGeneration = 1ull << 63;

    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t birth = 0;
    auto operator<=>(const FileResourceIdentifier&) const = default;
};

struct URLResourceValues {
    std::optional<std::string> localizedName;
    std::optional<std::string> path;
    std::optional<std::int64_t> fileSize;
    std::optional<ImageHandle> customIcon;
    std::optional<ImageHandle> effectiveIcon;
    std::optional<bool> isRegularFile;
    std::optional<std::string> typeIdentifier;
    std::optional<Date> contentModificationDate;
    std::optional<bool> isDirectory;
    std::optional<bool> isPackage;
    std::optional<bool> isHidden;
    std::optional<FileResourceIdentifier> fileResourceIdentifier;
    std::optional<Date> attributeModificationDate;
    std::optional<std::int64_t> linkCount;

    // True for a folder name whose extension marks it as a package shown as one item.
    static bool isPackageName(std::string_view name);
    // The uniform type identifier for an item of that name: "public.folder" for a plain folder,
    // the bundle's type for a package, the extension's type for a file ("public.data" when the
    // extension is unknown).
    static std::string typeIdentifierFor(std::string_view name, bool isDirectory, bool isSymbolicLink);
    // The values a lookup of a regular file would give, made from what a walk already read of it
    // (its path, size, modification date and identity) without going to the disk again.
    static URLResourceValues ofListedFile(std::string_view path, std::int64_t size, Date modified,
                                          FileResourceIdentifier identity,
                                          const std::vector<URLResourceKey>& keys);
};
