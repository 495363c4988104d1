/*
 * Converts a binary cookie store to records and back: a "cook" tag, big-endian page count and
 * sizes, pages of little-endian records, a big-endian checksum, a fixed footer and trailing
 * metadata. parse() checks sizes and offsets before reading through them and returns nothing at
 * the first mismatch. Each Record holds both the decoded cookie and its raw bytes, and serialize()
 * writes only the bytes. A changed cookie therefore reaches the output only when its bytes are
 * made anew with encodeRecord().
 */
#include "platform/foundation/BinaryCookies.hpp"

#include <cstdint>
#include <cstring>
#include <map>

namespace {

// Ten 4-byte words and two 8-byte dates come before the texts: 40 + 16 = 56.
constexpr std::size_t recordHeaderSize = 56;
constexpr char pageHeader[4] = {0, 0, 1, 0};
constexpr char footer[8] = {0x07, 0x17, 0x20, 0x05, 0x00, 0x00, 0x00, 0x4b};
constexpr std::uint32_t flagSecure = 1;
constexpr std::uint32_t flagHTTPOnly = 4;

// The caller must make sure that four bytes exist at `at`. Each goes through uint8_t first, since
// a signed char of 0x80 or more would spread its sign over the higher bits. Bytes 00 00 01 02 give
// 258.
std::uint32_t bigEndian(std::string_view d, std::size_t at) {
    return (std::uint32_t(std::uint8_t(d[at])) << 24) | (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint32_t(std::uint8_t(d[at + 3]));
}

std::uint32_t littleEndian(std::string_view d, std::size_t at) {
    return std::uint32_t(std::uint8_t(d[at])) | (std::uint32_t(std::uint8_t(d[at + 1])) << 8) |
           (std::uint32_t(std::uint8_t(d[at + 2])) << 16) | (std::uint32_t(std::uint8_t(d[at + 3])) << 24);
}

double littleEndianDouble(std::string_view d, std::size_t at) {
    std::uint64_t bits = 0;
    // Starts at the last byte, which ends up highest, so the result does not depend on the host's
    // byte order.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | std::uint8_t(d[at + static_cast<std::size_t>(i)]);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void putBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void putLittleEndian(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift <= 24; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void putLittleEndianDouble(std::string& out, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

// The sum of every fourth byte of a page, which the format keeps after the pages.
std::uint32_t pageChecksum(std::string_view page) {
    // Wraps modulo 2^32 by design of the unsigned type. A 10-byte page adds bytes 0, 4 and 8,
    // counted from the page's own start.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < page.size(); i += 4)
        sum += std::uint8_t(page[i]);
    return sum;
}

// The NUL-terminated text at an offset inside a record; nothing when it runs past the record.
std::optional<std::string> textAt(std::string_view record, std::uint32_t offset) {
    // An offset below 56 would point into the fixed fields. In a 60-byte record only 56 to 59
    // pass.
    if (offset < recordHeaderSize || offset >= record.size()) return std::nullopt;
    std::size_t end = record.find('\0', offset);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(record.substr(offset, end - offset));
}

std::optional<Date> dateFrom(double secondsSince2001) {
    // Zero stands for no date, and encodeRecord() writes it for a missing one.
    if (secondsSince2001 == 0) return std::nullopt;
    return Date(secondsSince2001 + BinaryCookies::referenceDate);
}

// Needs at least recordHeaderSize bytes, which parsePage() checks first; the last fixed read
// covers bytes 48 to 55.
std::optional<BinaryCookies::Record> parseRecord(std::string_view record) {
    BinaryCookies::Record out;
    const std::uint32_t flags = littleEndian(record, 8);
    auto domain = textAt(record, littleEndian(record, 16));
    auto name = textAt(record, littleEndian(record, 20));
    auto path = textAt(record, littleEndian(record, 24));
    auto value = textAt(record, littleEndian(record, 28));
    if (!domain || !name || !path || !value) return std::nullopt;
    out.cookie.domain = std::move(*domain);
    out.cookie.name = std::move(*name);
    out.cookie.path = std::move(*path);
    out.cookie.value = std::move(*value);
    out.cookie.isSecure = (flags & flagSecure) != 0;
    out.cookie.isHTTPOnly = (flags & flagHTTPOnly) != 0;
    out.cookie.expiresDate = dateFrom(littleEndianDouble(record, 40));
    out.cookie.creationDate = dateFrom(littleEndianDouble(record, 48));
    // Kept whole so that serialize() also preserves the header words not decoded here.
    out.bytes = std::string(record);
    return out;
}

bool parsePage(std::string_view page, std::size_t index, std::vector<BinaryCookies::Record>& out) {
    // The smallest page is 12 bytes: header, count and the zero word that closes an empty offset
    // table.
    if (page.size() < 12 || page.substr(0, 4) != std::string_view(pageHeader, 4)) return false;
    const std::uint32_t count = littleEndian(page, 4);
    // Dividing avoids overflow from multiplying an unchecked count. A 100-byte page allows (100 -
    // 12) / 4 = 22 records.
    if (count > (page.size() - 12) / 4) return false;
    const std::size_t tableEnd = 8 + 4 * std::size_t(count);
    if (littleEndian(page, tableEnd) != 0) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t offset = littleEndian(page, 8 + 4 * std::size_t(i));
        // A record may not start inside the table or its closing word, and its whole fixed header
        // must fit before its size is read.
        if (offset < tableEnd + 4 || offset + recordHeaderSize > page.size()) return false;
        const std::size_t size = littleEndian(page, offset);
        // The check above keeps offset within the page, so this subtraction cannot wrap.
        if (size < recordHeaderSize || size > page.size() - offset) return false;
        auto record = parseRecord(page.substr(offset, size));
        if (!record) return false;
        record->page = index;
        out.push_back(std::move(*record));
    }
    return true;
}

std::string encodePage(const std::vector<const std::string*>& records) {
    std::string page(pageHeader, 4);
    putLittleEndian(page, static_cast<std::uint32_t>(records.size()));
    // Offsets count from the page's start, past header, count, table and closing word. Two records
    // put the first at 8 + 8 + 4 = 20; if it is 70 bytes long, the second is at 90.
    std::uint32_t offset = static_cast<std::uint32_t>(8 + 4 * records.size() + 4);
    for (const std::string* r : records) {
        putLittleEndian(page, offset);
        offset += static_cast<std::uint32_t>(r->size());
    }
    putLittleEndian(page, 0);
    for (const std::string* r : records)
        page += *r;
    return page;
}

} // namespace

std::optional<BinaryCookies> BinaryCookies::parse(std::string_view data) {
    if (data.size() < 8 || data.substr(0, 4) != "cook") return std::nullopt;
    const std::uint32_t pages = bigEndian(data, 4);
    if (pages > (data.size() - 8) / 4) return std::nullopt;
    // The first page starts right after the size table: at byte 16 for two pages.
    std::size_t at = 8 + 4 * std::size_t(pages);
    std::vector<std::size_t> sizes;
    std::size_t total = 0;
    for (std::uint32_t i = 0; i < pages; ++i) {
        sizes.push_back(bigEndian(data, 8 + 4 * std::size_t(i)));
        total += sizes.back();
        // Checked at every step, so the running total stays bounded however large the claimed
        // sizes are.
        if (total > data.size()) return std::nullopt;
    }
    // Covers pages, checksum and footer together, so the reads below stay inside the data.
    // Whatever follows the footer becomes metadata.
    if (data.size() < at + total + 4 + sizeof footer) return std::nullopt;

    BinaryCookies out;
    std::uint32_t checksum = 0;
    for (std::uint32_t i = 0; i < pages; ++i) {
        std::string_view page = data.substr(at, sizes[i]);
        checksum += pageChecksum(page);
        // A failure may leave records of earlier pages in `out`, which is then dropped as a whole.
        if (!parsePage(page, i, out.records)) return std::nullopt;
        at += sizes[i];
    }
    if (bigEndian(data, at) != checksum) return std::nullopt;
    at += 4;
    if (data.substr(at, sizeof footer) != std::string_view(footer, sizeof footer)) return std::nullopt;
    out.metadata = std::string(data.substr(at + sizeof footer));
    return out;
}

std::string BinaryCookies::serialize() const {
    // The map orders pages by number, and records keep their relative order within a page. Numbers
    // are only grouping keys: records on pages 0 and 2 give two adjacent pages, and a page without
    // records is not written.
    std::map<std::size_t, std::vector<const std::string*>> grouped;
    for (const Record& r : records)
        grouped[r.page].push_back(&r.bytes);
    std::vector<std::string> pages;
    for (const auto& [index, list] : grouped)
        pages.push_back(encodePage(list));

    std::string out = "cook";
    putBigEndian(out, static_cast<std::uint32_t>(pages.size()));
    std::uint32_t checksum = 0;
    // All sizes precede the first page, hence two passes over the list. The checksum is summed
    // over the newly encoded pages.
    for (const std::string& page : pages) {
        putBigEndian(out, static_cast<std::uint32_t>(page.size()));
        checksum += pageChecksum(page);
    }
    for (const std::string& page : pages)
        out += page;
    putBigEndian(out, checksum);
    out.append(footer, sizeof footer);
    out += metadata;
    return out;
}

std::string BinaryCookies::encodeRecord(const HTTPCookie& cookie) {
    std::string texts;
    std::uint32_t offsets[4];
    const std::string* parts[4] = {&cookie.domain, &cookie.name, &cookie.path, &cookie.value};
    for (int i = 0; i < 4; ++i) {
        // Offsets count from the record's start. Domain "a.b" sits at 56 and takes four bytes with
        // its NUL, so the name starts at 60.
        offsets[i] = static_cast<std::uint32_t>(recordHeaderSize + texts.size());
        texts += *parts[i];
        texts.push_back('\0');
    }
    std::string out;
    putLittleEndian(out, static_cast<std::uint32_t>(recordHeaderSize + texts.size()));
    putLittleEndian(out, 0);
    putLittleEndian(out, (cookie.isSecure ? flagSecure : 0) | (cookie.isHTTPOnly ? flagHTTPOnly : 0));
    putLittleEndian(out, 0);
    for (std::uint32_t o : offsets)
        putLittleEndian(out, o);
    // Two zero words fill bytes 32 to 39, putting the dates at 40 and 48, where parseRecord()
    // reads them.
    putLittleEndian(out, 0);
    putLittleEndian(out, 0);
    putLittleEndianDouble(out,
                          cookie.expiresDate ? cookie.expiresDate->timeIntervalSince1970 - referenceDate : 0);
    putLittleEndianDouble(
        out, cookie.creationDate ? cookie.creationDate->timeIntervalSince1970 - referenceDate : 0);
    out += texts;
    return out;
}
