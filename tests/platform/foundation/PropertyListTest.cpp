#include "platform/foundation/PropertyList.hpp"

#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

namespace {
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
        EXPECT_EQ(bytes.rfind("bplist00", 0) == 0, format == PropertyList::Format::Binary);
        auto back = PropertyList::parse(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, original) << bytes;
        EXPECT_EQ(back->integer("minusOne"), -1);
    }
}

TEST(PropertyList, DatesKeepTheirFractionInBinary) {
    const PropertyList::Date dates[] = {{1700000000.25}, {0}, {-86400.5}, {978307200}};
    for (const auto& d : dates) {
        auto back = PropertyList::parse(PropertyList(d).serialize(PropertyList::Format::Binary));
        ASSERT_TRUE(back && back->dateValue()) << d.seconds;
        EXPECT_NEAR(back->dateValue()->seconds, d.seconds, 1e-6);
        auto xml = PropertyList::parse(PropertyList(d).serialize(PropertyList::Format::XML));
        ASSERT_TRUE(xml && xml->dateValue()) << d.seconds;
        EXPECT_NEAR(xml->dateValue()->seconds, d.seconds, 1.0) << xml->serialize();
    }
}

TEST(PropertyList, NegativeIntegerReadFromXmlSurvivesEveryWrite) {
    auto xml = PropertyList::parse(kXmlWithNegative);
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->integer("state"), -1);
    EXPECT_EQ(xml->integer("size"), 5242880);
    EXPECT_NE(xml->serialize().find("<integer>-1</integer>"), std::string::npos);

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
    auto text =
        PropertyList::parse("<?xml version=\"1.0\"?><plist version=\"1.0\"><string>a</string></plist>");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->stringValue(), "a");
}

TEST(PropertyList, CorruptOrMissingInputGivesNothing) {
    const std::string full = sample().serialize(PropertyList::Format::Binary);
    const std::string inputs[] = {"",
                                  "not a plist",
                                  "<plist><dict><key>a</key>",
                                  "bplist00",
                                  full.substr(0, full.size() / 2),
                                  std::string("bplist00\xff\xff\xff", 11)};
    for (const auto& in : inputs)
        EXPECT_FALSE(PropertyList::parse(in)) << in;

    TempRoot root;
    EXPECT_FALSE(PropertyList::read((root / "missing.plist").string()));
    EXPECT_FALSE(PropertyList::read(root.writeFile("garbage.plist", "<<<>>>").string()));
    EXPECT_FALSE(PropertyList::read(root.makeFolder("folder.plist").string()));
}

TEST(PropertyList, WritesAndReadsFiles) {
    TempRoot root;
    const PropertyList original = sample();
    for (auto format : {PropertyList::Format::XML, PropertyList::Format::Binary}) {
        const std::string path = (root / "out.plist").string();
        ASSERT_TRUE(original.write(path, format));
        EXPECT_EQ(PropertyList::read(path), original);
    }
    EXPECT_FALSE(original.write((root / "no/such/folder/out.plist").string()));
}

TEST(PropertyList, TypedReadsRefuseOtherTypes) {
    const PropertyList p = sample();
    EXPECT_EQ(p.string("name"), "Tidvel & <friends> \u00e9");
    EXPECT_EQ(p.string("minusOne", "fb"), "fb");
    EXPECT_EQ(p.integer("name", 9), 9);
    EXPECT_EQ(p.integer("absent", 9), 9);
    EXPECT_DOUBLE_EQ(p.real("big"), 1099511627776.0); // integers read as reals
    EXPECT_FALSE(p.get("big")->boolValue());
    EXPECT_TRUE(p.dictionary("inner"));
    EXPECT_TRUE(p.dictionary("inner")->at("flag").boolValue().value());
    EXPECT_EQ(p.array("list")->size(), 4u);
    EXPECT_FALSE(p.array("inner"));
    EXPECT_FALSE(p.get("when")->stringValue());
    EXPECT_EQ(p.get("when")->dateValue()->seconds, 1700000000);
    EXPECT_FALSE(PropertyList("x").get("x"));

    PropertyList built;
    built.set("k", "v");
    EXPECT_EQ(built.type(), PropertyList::Type::Dictionary);
    EXPECT_EQ(built.string("k"), "v");
}
