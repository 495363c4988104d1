/*
 * Checks that property lists survive being written and read back as XML and as binary, in memory
 * and through files. The sample() value feeds the round trips, the typed reads and, cut in half,
 * the corrupt input. Later tests build XML byte by byte in several encodings and expect the same
 * text from each. Input that cannot be read has to give an empty result.
 */
#include "platform/foundation/PropertyList.hpp"

#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

namespace {
// Holds values that are easy to lose: integers beyond 32 bits, the smallest 64-bit one, a fraction
// with no exact binary form, characters XML must escape, and empty containers. Other tests expect
// some of these by value, so change them together.
PropertyList sample() {
    PropertyList::Dictionary inner{{"flag", true}, {"ratio", 0.1}};
    return PropertyList(PropertyList::Dictionary{
        {"minusOne", -1},
        {"big", std::int64_t{1} << 40},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"name", "Tidvel & <friends> \u00e9"},
        {"empty", ""},
        {"when", PropertyList::Date{1700000000}}, // XML keeps whole seconds
        {"bytes", PropertyList::Data{0, 1, 2, 255}},
        {"list", PropertyList::Array{1, "two", 3.5, PropertyList::Array{}}},
        {"inner", inner},
    });
}

// Written by hand so that the negative integer comes from XML text and not from this library's own
// writer.
const char* kXmlWithNegative = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>state</key>
	<integer>-1</integer>
	<key>size</key>
	<integer>5242880</integer>
</dict>
</plist>
)";
} // namespace

TEST(PropertyList, RoundTripsInBothFormats) {
    const PropertyList original = sample();
    for (auto format : {PropertyList::Format::XML, PropertyList::Format::Binary}) {
        const std::string bytes = original.serialize(format);
        ASSERT_FALSE(bytes.empty());
        // rfind with position 0 looks only at the start, so this asks whether the bytes begin with
        // the binary signature, which XML output must not do.
        EXPECT_EQ(bytes.rfind("bplist00", 0) == 0, format == PropertyList::Format::Binary);
        auto back = PropertyList::parse(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, original) << bytes;
        EXPECT_EQ(back->integer("minusOne"), -1);
    }
}

TEST(PropertyList, DatesKeepTheirFractionInBinary) {
    // These cover a fraction, the Unix epoch, a time before it, and 978307200, the start of 2001
    // in UTC, from which binary property lists count their dates.
    const PropertyList::Date dates[] = {{1700000000.25}, {0}, {-86400.5}, {978307200}};
    for (const auto& d : dates) {
        auto back = PropertyList::parse(PropertyList(d).serialize(PropertyList::Format::Binary));
        ASSERT_TRUE(back && back->dateValue()) << d.seconds;
        EXPECT_NEAR(back->dateValue()->seconds, d.seconds, 1e-6);
        auto xml = PropertyList::parse(PropertyList(d).serialize(PropertyList::Format::XML));
        ASSERT_TRUE(xml && xml->dateValue()) << d.seconds;
        // XML dates hold whole seconds, so up to one second of difference is allowed; binary must
        // agree to a millionth.
        EXPECT_NEAR(xml->dateValue()->seconds, d.seconds, 1.0) << xml->serialize();
    }
}

TEST(PropertyList, NegativeIntegerReadFromXmlSurvivesEveryWrite) {
    auto xml = PropertyList::parse(kXmlWithNegative);
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->integer("state"), -1);
    EXPECT_EQ(xml->integer("size"), 5242880);
    // serialize() without an argument writes XML, which is why the tag can be searched for.
    EXPECT_NE(xml->serialize().find("<integer>-1</integer>"), std::string::npos);

    // The value goes from XML to binary and back to XML, so a sign lost in either writer or reader
    // shows up.
    auto binary = PropertyList::parse(xml->serialize(PropertyList::Format::Binary));
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->integer("state"), -1);
    auto again = PropertyList::parse(binary->serialize(PropertyList::Format::XML));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->integer("state"), -1);
}

TEST(PropertyList, RootNeedNotBeAContainer) {
    const PropertyList roots[] = {PropertyList("just text"), PropertyList(-7), PropertyList(true),
                                  PropertyList(2.5)};
    for (const auto& root : roots)
        for (auto format : {PropertyList::Format::XML, PropertyList::Format::Binary}) {
            auto back = PropertyList::parse(root.serialize(format));
            ASSERT_TRUE(back) << static_cast<int>(root.type());
            EXPECT_EQ(*back, root);
        }
    // A document without a DOCTYPE is accepted as well.
    auto text =
        PropertyList::parse("<?xml version=\"1.0\"?><plist version=\"1.0\"><string>a</string></plist>");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->stringValue(), "a");
}

TEST(PropertyList, CorruptOrMissingInputGivesNothing) {
    // Half of a binary list still has a valid signature, but it has lost the trailer at its end
    // that locates the objects.
    const std::string full = sample().serialize(PropertyList::Format::Binary);
    const std::string inputs[] = {"",
                                  "not a plist",
                                  "<plist><dict><key>a</key>",
                                  "bplist00",
                                  full.substr(0, full.size() / 2),
                                  std::string("bplist00\xff\xff\xff", 11)};
    for (const auto& in : inputs)
        EXPECT_FALSE(PropertyList::parse(in)) << in;

    // A missing file, unreadable content and a folder in place of a file all give the same empty
    // result, with no exception expected.
    TempRoot root;
    EXPECT_FALSE(PropertyList::read((root / "missing.plist").string()));
    EXPECT_FALSE(PropertyList::read(root.writeFile("garbage.plist", "<<<>>>").string()));
    EXPECT_FALSE(PropertyList::read(root.makeFolder("folder.plist").string()));
}

TEST(PropertyList, WritesAndReadsFiles) {
    TempRoot root;
    const PropertyList original = sample();
    for (auto format : {PropertyList::Format::XML, PropertyList::Format::Binary}) {
        // Both formats use the same path, so the second write also has to replace the first file.
        const std::string path = (root / "out.plist").string();
        ASSERT_TRUE(original.write(path, format));
        EXPECT_EQ(PropertyList::read(path), original);
    }
    // Missing parent folders are not created; the write reports false.
    EXPECT_FALSE(original.write((root / "no/such/folder/out.plist").string()));
}

TEST(PropertyList, TypedReadsRefuseOtherTypes) {
    const PropertyList p = sample();
    EXPECT_EQ(p.string("name"), "Tidvel & <friends> \u00e9");
    // The fallback is returned for a value of another type just as for an absent key.
    EXPECT_EQ(p.string("minusOne", "fb"), "fb");
    EXPECT_EQ(p.integer("name", 9), 9);
    EXPECT_EQ(p.integer("absent", 9), 9);
    EXPECT_DOUBLE_EQ(p.real("big"), 1099511627776.0); // integers read as reals
    // This asks that there is no boolean at all, since the result is an optional; the value of
    // "flag" below is unwrapped for that reason.
    EXPECT_FALSE(p.get("big")->boolValue());
    EXPECT_TRUE(p.dictionary("inner"));
    EXPECT_TRUE(p.dictionary("inner")->at("flag").boolValue().value());
    EXPECT_EQ(p.array("list")->size(), 4u);
    EXPECT_FALSE(p.array("inner"));
    EXPECT_FALSE(p.get("when")->stringValue());
    EXPECT_EQ(p.get("when")->dateValue()->seconds, 1700000000);
    // Looking up a key in a root that is not a dictionary finds nothing.
    EXPECT_FALSE(PropertyList("x").get("x"));

    // A default-built list turns into a dictionary at the first set().
    PropertyList built;
    built.set("k", "v");
    EXPECT_EQ(built.type(), PropertyList::Type::Dictionary);
    EXPECT_EQ(built.string("k"), "v");
}

namespace {

// The text in one of the encodings an XML property list may come in, by code point.
std::string encoded(const std::u32string& text, const std::string& encoding) {
    std::string out;
    // Writes one 16-bit unit, high byte first for UTF-16BE and low byte first otherwise.
    auto unit16 = [&out, &encoding](std::uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xff);
        if (encoding == "UTF-16BE")
            out += {hi, lo};
        else
            out += {lo, hi};
    };
    for (char32_t c : text) {
        const auto cp = static_cast<std::uint32_t>(c);
        if (encoding == "ISO-8859-1") {
            // Latin-1 bytes equal their code points, so the text must stay at or below 0xff or it
            // would be cut.
            out += static_cast<char>(cp);
        } else if (encoding == "UTF-32LE" || encoding == "UTF-32BE") {
            for (int i = 0; i < 4; ++i) {
                // For i = 0 the shift is 24 in big-endian order and 0 in little-endian, so the top
                // or the bottom byte goes out first.
                const int shift = encoding == "UTF-32BE" ? 24 - 8 * i : 8 * i;
                out += static_cast<char>((cp >> shift) & 0xff);
            }
        } else if (cp >= 0x10000) {
            // Code points past 0xffff need a surrogate pair: 0x1D11E less 0x10000 is 0xD11E, whose
            // upper bits give 0xD834 and lower ten bits 0xDD1E.
            unit16(0xD800 + ((cp - 0x10000) >> 10));
            unit16(0xDC00 + ((cp - 0x10000) & 0x3ff));
        } else {
            unit16(cp);
        }
    }
    return out;
}

} // namespace

// The Mac's reader takes an XML property list in UTF-16 or UTF-32 told by its byte-order mark,
// UTF-8 with or without one, and any encoding its declaration names; an application's Info.plist
// comes in any of them.
TEST(PropertyList, ReadsXmlInEveryEncodingTheMacReads) {
    const std::u32string name = U"Notes \u00e9t\u00e9";
    const std::u32string wide = U"\u65e5\u672c \U0001D11E";
    auto document = [](const std::string& declared, const std::u32string& value) {
        const std::string head = "<?xml version=\"1.0\" encoding=\"" + declared +
                                 "\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                                 "<string>com.acme.notes</string><key>CFBundleName</key><string>";
        // Widening char by char is right only because the head is plain ASCII.
        std::u32string all(head.begin(), head.end());
        all += value;
        for (char c : std::string("</string></dict></plist>\n"))
            all += static_cast<char32_t>(c);
        return all;
    };
    const std::string utf8Name = "Notes \u00e9t\u00e9";
    const std::string utf8Wide = "\u65e5\u672c \U0001D11E";
    struct Case {
        const char* label;
        std::string bytes;
        std::string value;
    };
    const std::string bomLE = "\xff\xfe", bomBE = "\xfe\xff";
    // The length is given because the marks contain zero bytes, at which a C string would end. The
    // little-endian mark also begins with the UTF-16LE one, so two bytes are not enough to tell
    // them apart.
    const std::string bom32LE("\xff\xfe\0\0", 4), bom32BE("\0\0\xfe\xff", 4);
    const Case cases[] = {
        {"UTF-16LE with its mark", bomLE + encoded(document("UTF-16", name), "UTF-16LE"), utf8Name},
        {"UTF-16BE with its mark", bomBE + encoded(document("UTF-16", name), "UTF-16BE"), utf8Name},
        {"UTF-16LE beyond the first plane", bomLE + encoded(document("UTF-16", wide), "UTF-16LE"), utf8Wide},
        {"UTF-16BE beyond the first plane", bomBE + encoded(document("UTF-16", wide), "UTF-16BE"), utf8Wide},
        {"UTF-32LE with its mark", bom32LE + encoded(document("UTF-32", wide), "UTF-32LE"), utf8Wide},
        {"UTF-32BE with its mark", bom32BE + encoded(document("UTF-32", wide), "UTF-32BE"), utf8Wide},
        {"ISO-8859-1 as declared", encoded(document("ISO-8859-1", name), "ISO-8859-1"), utf8Name},
        {"binary",
         PropertyList(
             PropertyList::Dictionary{{"CFBundleIdentifier", "com.acme.notes"}, {"CFBundleName", utf8Name}})
             .serialize(PropertyList::Format::Binary),
         utf8Name},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // UTF-8 text written as UTF-8: a mark in front changes nothing.
    std::string utf8;
    // With an empty value the document is all ASCII, so each character fits one byte; the name
    // goes in afterwards as UTF-8.
    for (char32_t c : document("UTF-8", U""))
        utf8 += static_cast<char>(c);
    // Only the empty name's closing tag is followed directly by the end of the dictionary, so the
    // text cannot land in the identifier.
    utf8.insert(utf8.find("</string></dict>"), utf8Name);
    all.push_back({"UTF-8 as written", utf8, utf8Name});
    all.push_back({"UTF-8 with its mark", "\xef\xbb\xbf" + utf8, utf8Name});
    // A declaration read byte by byte was not written in UTF-16, whatever it says.
    std::string misdeclared = utf8;
    // The first "UTF-8" is the one in the declaration; the bytes of the text stay as they were.
    misdeclared.replace(misdeclared.find("UTF-8"), 5, "UTF-16");
    all.push_back({"UTF-8 declared as UTF-16", misdeclared, utf8Name});
    TempRoot root;
    for (const Case& c : all) {
        const auto parsed = PropertyList::parse(c.bytes);
        ASSERT_TRUE(parsed) << c.label;
        EXPECT_EQ(parsed->string("CFBundleIdentifier"), "com.acme.notes") << c.label;
        EXPECT_EQ(parsed->string("CFBundleName"), c.value) << c.label;
        // Reading the same bytes from a file must agree with parsing them in memory.
        EXPECT_EQ(PropertyList::read(root.writeFile("Info.plist", c.bytes).string()), parsed) << c.label;
    }
}

TEST(PropertyList, TextThatIsNotInItsEncodingGivesNothing) {
    const std::string inputs[] = {
        // A mark and then half a code unit.
        "\xff\xfe<",
        // An encoding no reader knows.
        "<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?><plist><string>a</string></plist>",
    };
    for (const std::string& in : inputs)
        EXPECT_FALSE(PropertyList::parse(in)) << in;
}
