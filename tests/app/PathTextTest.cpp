#include "app/PathText.hpp"

#include "tests/support/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

// Rows and progress lines show the Mac path, decoded, whatever form the scan reported.
TEST(PathTextTest, TheMacPathBelowTheRootSeamDecoded) {
    ScopedEnvironment environment({}, {{"TIDVEL_ROOT", "/tmp/tidvel-root"}});
    struct Case {
        const char* given;
        const char* shown;
    };
    const Case cases[] = {
        {"file:///tmp/tidvel-root/Users/a/Library/Caches/My%20Cache/", "/Users/a/Library/Caches/My Cache"},
        {"file:///tmp/tidvel-root/Users/a/50%25%20off.pdf", "/Users/a/50% off.pdf"},
        {"/tmp/tidvel-root/Library/Logs/system.log", "/Library/Logs/system.log"},
        {"/tmp/elsewhere/file", "/tmp/elsewhere/file"},
        {"file:///tmp/tidvel-root/Users/a/caf%C3%A9", "/Users/a/café"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathText::shown(c.given, 80), c.shown) << c.given;
}

// A long path keeps its top folders and the item's own name; a character is never split, and
// the result never passes the units given.
TEST(PathTextTest, LongPathsAreCutInTheMiddle) {
    struct Case {
        std::string text;
        std::size_t units;
        std::string shown;
    };
    const Case cases[] = {
        {"/Users/a/Library/Caches/com.example.application/data.db", 25, "/Users/a/Lib…tion/data.db"},
        {"/Users/a/short", 25, "/Users/a/short"},
        {"/Users/a/exactly-twenty", 23, "/Users/a/exactly-twenty"},
        {"/Users/a/Bilder/été/fête/photo.jpg", 15, "/Users/…oto.jpg"},
        {"/😀😀😀😀😀😀😀😀/x", 8, "/😀…😀/x"},
        {"abcdef", 1, "…"},
        {"abcdef", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathText::cutInTheMiddle(c.text, c.units), c.shown) << c.text << " in " << c.units;
    }
}
