/*
 * Writes small files into a temporary root, digests them by path and compares the result with
 * fixed digests, with one another or with the empty text. An unreadable file counts as a result to
 * check: hashing gives "" for it, while reading a first block gives no value at all. The cases
 * need no order among them, as each test makes a root of its own.
 */
#include "app/Duplicate/FileHash.hpp"

#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cctype>
#include <string>

namespace {

// Empty text passes too, so the length check of 32 beside it is what refuses a digest that was not
// made.
bool lowerHex(const std::string& text) {
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
    return true;
}

} // namespace

// Reference values from RFC 1321 and from md5sum over the fixture's repeating pattern; the sizes
// sit on and around the read block so a lost or repeated tail block shows.
TEST(FileHashTest, DigestsMatchKnownMd5Values) {
    TempRoot root;
    struct Case {
        const char* name;
        std::string contents;
        const char* md5;
    };
    // The period of 26 does not divide the block sizes, so a block does not begin as the one
    // before it did. Byte 4096 is 'o' (4096 % 26 = 14) and byte 262144 is 'm' (remainder 12), so
    // blocks read twice or out of order change the digest.
    const auto pattern = [](std::size_t n) {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>('a' + i % 26);
        return s;
    };
    const Case cases[] = {
        {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"fox", "The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"one-page", pattern(4096), "ab6bc685710814791f9d9a4570514525"},
        {"page-and-a-byte", pattern(4097), "bf1f71d6740648575b00ef774bb03730"},
        {"one-block", pattern(256 * 1024), "d5ef82f3fc46e755ae51c14d83ab52d4"},
        {"many-blocks", pattern(256 * 1024 * 3 + 17), "80d3996899396836c58a8660e785ed7a"},
        {"million-a", std::string(1'000'000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Case& c : cases) {
        const auto path = root.writeFile(std::string("/Users/u/") + c.name, c.contents);
        const std::string got = FileHash::md5HashOfFileAtPath(path.string());
        EXPECT_EQ(got, c.md5) << c.name;
        EXPECT_EQ(got.size(), 32u) << c.name;
        EXPECT_TRUE(lowerHex(got)) << c.name;
    }
}

TEST(FileHashTest, EqualContentsGiveEqualDigestsWhateverTheName) {
    TempRoot root;
    const auto a = root.writeFile("/Users/u/a/report.pdf", std::string(70'000, 'x'));
    const auto b = root.writeFile("/Users/u/b/50% copy.pdf", std::string(70'000, 'x'));
    // The same 70,000 bytes long as the other two and different in the last byte alone, so neither
    // the size nor the start can tell it apart.
    const auto c = root.writeFile("/Users/u/b/other.pdf", std::string(69'999, 'x') + "y");
    EXPECT_EQ(FileHash::md5HashOfFileAtPath(a.string()), FileHash::md5HashOfFileAtPath(b.string()));
    EXPECT_NE(FileHash::md5HashOfFileAtPath(a.string()), FileHash::md5HashOfFileAtPath(c.string()));
}

TEST(FileHashTest, TheGeneralRoutineTakesAnyAlgorithm) {
    TempRoot root;
    const auto path = root.writeFile("/Users/u/abc", "abc");
    EXPECT_EQ(FileHash::hashOfFileAtPath(path.string(), EVP_sha1()),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(FileHash::hashOfFileAtPath(path.string(), nullptr), "");
}

TEST(FileHashTest, WhatCannotBeReadToItsEndGivesTheEmptyText) {
    TempRoot root;
    const auto folder = root.makeFolder("/Users/u/folder");
    const auto locked = root.writeFile("/Users/u/locked", "secret");
    ::chmod(locked.c_str(), 0);
    // A path that names nothing, and a folder, which opens but fails on its first read.
    EXPECT_EQ(FileHash::md5HashOfFileAtPath((root / "/Users/u/missing").string()), "");
    EXPECT_EQ(FileHash::md5HashOfFileAtPath(folder.string()), "");
    EXPECT_EQ(FileHash::md5HashOfFileAtPath(""), "");

    // Root reads a file whatever its mode bits say, so the locked file is tried without that
    // privilege. The lambda returns what went wrong as text, and the expectation is made out here.
    unprivileged::share(root.path(), root.path(), false);
    const std::string failure = unprivileged::run([&]() -> std::string {
        const std::string got = FileHash::md5HashOfFileAtPath(locked.string());
        return got.empty() ? "" : "digest " + got;
    });
    EXPECT_EQ(failure, "");
}

TEST(FileHashTest, TheFirstBlockIsTheStartOfTheFileOrAllOfAShortOne) {
    TempRoot root;
    std::string body(5000, 'a');
    // Marks on both sides of the cut: 'z' is the last byte inside a block of 4096 and 'q' the
    // first one outside. A block one byte short loses the 'z', and one too long brings the 'q'.
    body[4095] = 'z';
    body[4096] = 'q';
    const auto longer = root.writeFile("/Users/u/long", body);
    const auto shorter = root.writeFile("/Users/u/short", "abc");
    const auto empty = root.writeFile("/Users/u/empty", "");
    EXPECT_EQ(FileHash::firstBlockOfFileAtPath(longer.string(), 4096), body.substr(0, 4096));
    EXPECT_EQ(FileHash::firstBlockOfFileAtPath(shorter.string(), 4096), std::optional<std::string>("abc"));
    // An empty file gives a present but empty text, which is not the same as the nullopt of a
    // missing file.
    EXPECT_EQ(FileHash::firstBlockOfFileAtPath(empty.string(), 4096), std::optional<std::string>(""));
    EXPECT_EQ(FileHash::firstBlockOfFileAtPath((root.path() / "Users/u/missing").string(), 4096),
              std::nullopt);
}
