/*
 * Builds a small cookie store in memory, serializes it and parses it back, then damages the bytes
 * in one place at a time to see that parse refuses the whole file. The sample's layout of two
 * pages and 26 bytes of metadata is what the damage offsets are worked out from, so changing the
 * sample means redoing them.
 */
#include "platform/foundation/BinaryCookies.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

HTTPCookie cookie(std::string domain, std::string name, double expires) {
    HTTPCookie c;
    c.domain = std::move(domain);
    c.name = std::move(name);
    c.path = "/";
    c.value = "v-" + c.name;
    c.expiresDate = Date(expires);
    c.creationDate = Date(1700000000.5);
    c.isSecure = true;
    return c;
}

BinaryCookies sample() {
    BinaryCookies file;
    const HTTPCookie cookies[] = {cookie(".apple.com", "dssid2", 1900000000),
                                  cookie(".apple.com", "geo", 1900000100),
                                  cookie(".google.com", "NID", 1893456000)};
    // The first two cookies go on page 0 and the third on page 1, which gives the file two pages.
    for (std::size_t i = 0; i < std::size(cookies); ++i)
        file.records.push_back({cookies[i], BinaryCookies::encodeRecord(cookies[i]), i < 2 ? 0u : 1u});
    file.metadata = "bplist00-kept-as-it-stands";
    return file;
}

TEST(BinaryCookiesTest, AFileReadsBackAsItWasWritten) {
    const std::string bytes = sample().serialize();
    std::optional<BinaryCookies> read = BinaryCookies::parse(bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->records.size(), 3u);
    EXPECT_EQ(read->records[0].cookie, sample().records[0].cookie);
    EXPECT_EQ(read->records[2].cookie.domain, ".google.com");
    EXPECT_EQ(read->records[2].page, 1u);
    EXPECT_DOUBLE_EQ(read->records[2].cookie.expiresDate->timeIntervalSince1970, 1893456000);
    EXPECT_EQ(read->metadata, "bplist00-kept-as-it-stands");
    EXPECT_EQ(read->serialize(), bytes);
}

TEST(BinaryCookiesTest, ADamagedFileIsNotTakenAtAll) {
    const std::string good = sample().serialize();
    // The first page starts after 8 leading bytes and one 4-byte size for each of the two pages,
    // at offset 16.
    const std::size_t firstPage = 8 + 2 * 4;
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // Offsets from the end step back over the 26 metadata bytes, then the 8-byte footer: size - 27
    // is the footer's last byte and size - 35 the checksum's last byte.
    const Case cases[] = {
        {"magic", [](std::string& b) { b[0] = 'C'; }},
        {"checksum", [](std::string& b) { b[b.size() - 8 - 26 - 1] ^= 1; }},
        {"a byte the checksum counts", [&](std::string& b) { b[firstPage + 76] ^= 0x10; }},
        {"page header", [&](std::string& b) { b[firstPage + 2] = 9; }},
        {"record count", [&](std::string& b) { b[firstPage + 4] = 50; }},
        {"footer", [](std::string& b) { b[b.size() - 26 - 1] = 0; }},
        {"truncated", [](std::string& b) { b.resize(b.size() / 2); }},
        {"page size", [](std::string& b) { b[8] = 0x7f; }},
        {"empty", [](std::string& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damage from adding up.
        std::string bytes = good;
        c.damage(bytes);
        EXPECT_FALSE(BinaryCookies::parse(bytes).has_value()) << c.what;
    }
}

TEST(BinaryCookiesTest, AStoreWithoutCookiesIsStillAStore) {
    BinaryCookies empty;
    std::optional<BinaryCookies> read = BinaryCookies::parse(empty.serialize());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->records.empty());
}

} // namespace
