/*
 * Checks URL in both directions: a path encoded by fileURLWithPath, and a string parsed by
 * URL::string and decoded by path(). Parsing yields an optional, empty when the string is refused,
 * so the tests assert it before they use it. The tables run from plain text conversion to refusals
 * of escapes that would make a file URL name another item. The tests that need real files build
 * them in a TempRoot, and one of them changes the current folder of the whole process for a
 * moment.
 */
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <filesystem>

TEST(URLTest, FileURLsEncodeEveryByteOutsideTheKeptSet) {
    struct Case {
        std::string path;
        bool isDirectory;
        const char* url;
    };
    const Case cases[] = {
        {"/Users/a/My File.txt", false, "file:///Users/a/My%20File.txt"},
        {"/Users/a/50%.pdf", false, "file:///Users/a/50%25.pdf"},
        {"/Users/a/Library/", true, "file:///Users/a/Library/"},
        {"/Users/a/Library", true, "file:///Users/a/Library/"},
        {"/", true, "file:///"},
        {"/a/!$&'()*+,;=:@-._~b", false, "file:///a/!$&'()*+,;=:@-._~b"},
        {"/a/q?#[]\"<>\\^`{|}", false, "file:///a/q%3F%23%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"/a/caf\xc3\xa9", false, "file:///a/caf%C3%A9"},
        {"/a/bad\xff\xfe", false, "file:///a/bad%FF%FE"},
        {"/a/tab\tnl\n", false, "file:///a/tab%09nl%0A"},
    };
    for (const auto& c : cases) {
        URL url = URL::fileURLWithPath(c.path, c.isDirectory);
        EXPECT_EQ(url.absoluteString(), c.url) << c.path;
        // path() gives back the input less a trailing slash, except for "/", where the slash is
        // the whole path and must stay.
        std::string expected =
            c.path.size() > 1 && c.path.back() == '/' ? c.path.substr(0, c.path.size() - 1) : c.path;
        EXPECT_EQ(url.path(), expected) << c.url;
    }
}

// An empty path is no relative path: it never stands for the current folder, nor for "/".
TEST(URLTest, AnEmptyPathNamesNoFile) {
    TempRoot root;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    // These are built while the temporary folder is current, so an empty path wrongly resolved
    // against it would show that folder's path below. The old folder is put back before the
    // checks.
    const URL urls[] = {URL::fileURLWithPath("", false), URL::fileURLWithPath("", true),
                        URL::fileURLWithPath("")};
    std::filesystem::current_path(before);
    for (const URL& url : urls) {
        EXPECT_EQ(url.absoluteString(), "file://");
        EXPECT_EQ(url.path(), "");
        EXPECT_FALSE(url.hasDirectoryPath());
    }
    // A relative path still starts from the current folder.
    std::filesystem::current_path(root.path());
    const URL relative = URL::fileURLWithPath("Library", true);
    std::filesystem::current_path(before);
    // The current folder is reported with its links resolved, so the temporary root has to be made
    // canonical before the two are compared.
    EXPECT_EQ(relative.path(), (std::filesystem::canonical(root.path()) / "Library").string());
}

TEST(URLTest, PathIsDecodedWithoutTheTrailingSlash) {
    struct Case {
        const char* url;
        const char* path;
        const char* last;
    };
    // Slashes at the end are dropped after decoding, and the last component is cut from the
    // decoded path: "a%2Fb" ends in "b", and "a%2F/" leaves "a". Doubled slashes inside the path
    // stay, as in "/a//b". Host, query and fragment are no part of the path.
    const Case cases[] = {
        {"file:///Users/a/My%20File.txt", "/Users/a/My File.txt", "My File.txt"},
        {"file:///Users/a/50%25.pdf", "/Users/a/50%.pdf", "50%.pdf"},
        {"file:///Users/a/Library/", "/Users/a/Library", "Library"},
        {"file:///", "/", "/"},
        {"file://localhost/tmp/x", "/tmp/x", "x"},
        {"~/.nonepath", "~/.nonepath", ".nonepath"},
        {"file:///a/b%3Fc?query#frag", "/a/b?c", "b?c"},
        {"file:///a//b//", "/a//b", "b"},
        {"https://host/x/a%2Fb", "/x/a/b", "b"},
        {"https://host/x/a%2F/", "/x/a", "a"},
        {"plain", "plain", "plain"},
        {"file:///top", "/top", "top"},
    };
    for (const auto& c : cases) {
        auto url = URL::string(c.url);
        ASSERT_TRUE(url) << c.url;
        // The string is kept as it was given, with nothing normalised: "localhost" and the doubled
        // slashes are still there.
        EXPECT_EQ(url->absoluteString(), c.url);
        EXPECT_EQ(url->path(), c.path) << c.url;
        EXPECT_EQ(url->lastPathComponent(), c.last) << c.url;
    }
}

// Escapes that are not UTF-8 decode to the bytes they stand for, so the item is still found.
TEST(URLTest, EscapesThatAreNotUTF8DecodeToBytes) {
    TempRoot root;
    // The bytes FF and FE occur in no valid UTF-8, so a decoder that went by way of Unicode text
    // would lose them.
    std::string name = "bad\xff\xfe name";
    root.writeFile("/" + name, 7);
    URL url = URL::fileURLWithPath((root.path() / name).string(), false);
    EXPECT_NE(url.absoluteString().find("bad%FF%FE%20name"), std::string::npos);
    auto parsed = URL::string(url.absoluteString());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path(), (root.path() / name).string());
    // Reading the size from the disk shows that the decoded path reaches the very file written
    // above, 7 bytes long.
    auto values = parsed->resourceValues({URLResourceKey::fileSizeKey, URLResourceKey::localizedNameKey});
    ASSERT_TRUE(values);
    EXPECT_EQ(values->fileSize, 7);
    EXPECT_EQ(values->localizedName, name);
}

TEST(URLTest, MalformedStringsDoNotParse) {
    for (const char* s :
         {"", "file:///a b", "file:///a%2", "file:///a%zz", "file:///caf\xc3\xa9", "file:///a\tb"})
        EXPECT_FALSE(URL::string(s)) << s;
    // A scheme is not required: "~/.nonepath" parses as well.
    for (const char* s : {"file:///a%20b", "~/.nonepath", "http://example.com/x?y=1"})
        EXPECT_TRUE(URL::string(s)) << s;
}

// "x%2Fy" would name the item "y" in the folder "x", not the item it shows; no file URL of ours
// holds one, as the encoder keeps "/" as it is.
TEST(URLTest, AFileURLWhoseNameHoldsAnEscapedSeparatorIsRefused) {
    // The refusal holds for either case of the hex digits, for an upper-case scheme, with a host,
    // and at the end or in the middle of the path.
    for (const char* s :
         {"file:///Users/a/x%2Fy", "file:///Users/a/x%2fy", "FILE:///a%2F", "file://host/a/%2F/b"})
        EXPECT_FALSE(URL::string(s)) << s;
    for (const char* s : {"file:///Users/a/x%252Fy", "file:///Users/a/x%2Ey", "http://example.com/a%2Fb"})
        EXPECT_TRUE(URL::string(s)) << s;
    // Decoding is a single pass: "%25" becomes "%", and the "2Fy" behind it stays plain text. A
    // second pass would turn this name into a separator.
    EXPECT_EQ(URL::string("file:///Users/a/x%252Fy")->path(), "/Users/a/x%2Fy");
    EXPECT_EQ(URL::fileURLWithPath("/Users/a/x/y", false).absoluteString(), "file:///Users/a/x/y");
}

// The system reads a path up to its first NUL: "Documents%00x" would name "Documents".
TEST(URLTest, AFileURLWhosePathHoldsAnEscapedNulIsRefused) {
    for (const char* s : {"file:///Users/a/Documents%00x", "file:///Users/a/Documents%00", "file:///a%00/b"})
        EXPECT_FALSE(URL::string(s)) << s;
    // "%2500" decodes to the three characters "%00", which hold no NUL; other control bytes are
    // allowed, and so is a NUL outside file URLs.
    for (const char* s : {"file:///Users/a/x%2500y", "file:///Users/a/x%01y", "http://example.com/a%00b"})
        EXPECT_TRUE(URL::string(s)) << s;
    EXPECT_EQ(URL::string("file:///Users/a/x%2500y")->path(), "/Users/a/x%00y");
}

TEST(URLTest, AppendingAComponentUsesTheSameEncoder) {
    URL folder = URL::fileURLWithPath("/a/b c", true);
    // The "%" of a name is encoded as "%25", so a name that looks like the start of an escape is
    // not read as one.
    EXPECT_EQ(folder.appendingPathComponent("d%e", false).absoluteString(), "file:///a/b%20c/d%25e");
    EXPECT_EQ(folder.appendingPathComponent("sub", true).absoluteString(), "file:///a/b%20c/sub/");
    EXPECT_EQ(folder.appendingPathComponent("sub", true), URL::fileURLWithPath("/a/b c/sub", true));
}

TEST(URLTest, FileURLWithPathAsksTheFileSystemWhetherItIsAFolder) {
    TempRoot root;
    root.makeFolder("/dir");
    root.writeFile("/file", 1);
    // Without the second argument the disk decides, so the items must exist before the URL is
    // made; a missing one counts as no folder.
    EXPECT_TRUE(URL::fileURLWithPath((root.path() / "dir").string()).hasDirectoryPath());
    EXPECT_FALSE(URL::fileURLWithPath((root.path() / "file").string()).hasDirectoryPath());
    EXPECT_FALSE(URL::fileURLWithPath((root.path() / "missing").string()).hasDirectoryPath());
}
