/*
 * Reads seven resource values of an item through its URL and builds an ItemStamp from them.
 */
#include "tests/support/ListedStamp.hpp"

#include "platform/foundation/URL.hpp"

// The values are dereferenced without a test, so the item has to be readable when this is called.
ItemStamp listedStamp(const std::filesystem::path& item) {
    return ItemStamp::ofValues(
        *URL::fileURLWithPath(item.string(), false)
             .resourceValues({URLResourceKey::isDirectoryKey, URLResourceKey::isRegularFileKey,
                              URLResourceKey::fileSizeKey, URLResourceKey::contentModificationDateKey,
                              URLResourceKey::fileResourceIdentifierKey,
                              URLResourceKey::attributeModificationDateKey, URLResourceKey::linkCountKey}));
}
