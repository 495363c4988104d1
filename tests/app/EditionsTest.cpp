/*
 * Checks that the lookups in Editions agree with one another when the result of one is fed to the
 * next. An edition name gives a Courier identifier, that identifier gives back the prompt name,
 * and the prompt name gives the maker word and the Warden's Mach service name. The Warden name is
 * also derived straight from the Courier identifier, and both routes must meet.
 */
#include "app/Editions.hpp"

#include <gtest/gtest.h>

TEST(Editions, EveryRowAgreesAcrossThePrograms) {
    struct Row {
        const char* edition;
        const char* maker;
    };
    const Row rows[] = {
        {"Tidvel", "korvan"}, {"Quandrill", "Darvick"}, {"Pelgrimond", "Morthwain"}, {"Ostravel", "korvan"}};
    // Rows are compared by index, so their order must match the table's; the assertion ends the
    // test before a shorter table could be indexed past its end.
    ASSERT_EQ(Editions::table().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string edition = rows[i].edition;
        // The first row gives "com.korvan.Tidvel", so its Courier is "com.korvan.Tidvel.Courier".
        const std::string prefix = "com." + std::string(rows[i].maker) + "." + edition;
        EXPECT_EQ(Editions::table()[i].editionName, edition);

        // Tidvel asks for the service that Courier finds as its own identifier.
        const std::string courier = Editions::courierServiceName(edition);
        EXPECT_EQ(courier, prefix + ".Courier");
        const std::string prompt = Editions::promptName(courier);
        EXPECT_EQ(prompt, edition);
        EXPECT_EQ(Editions::makerWord(prompt), rows[i].maker);
        // The Mach service Courier connects to is the identifier it has installed.
        EXPECT_EQ(Editions::wardenMachServiceName(prompt), prefix + ".Warden");
        EXPECT_EQ(Editions::wardenIdentifier(courier), prefix + ".Warden");
    }
}

TEST(Editions, SharedMakerWordIsToldApartByPromptName) {
    EXPECT_EQ(Editions::makerWord("Ostravel"), "korvan");
    EXPECT_EQ(Editions::makerWord("Tidvel"), "korvan");
    EXPECT_EQ(Editions::promptName("com.korvan.Ostravel.Courier"), "Ostravel");
    EXPECT_EQ(Editions::wardenMachServiceName("Ostravel"), "com.korvan.Ostravel.Warden");
    EXPECT_EQ(Editions::wardenIdentifier("com.korvan.Ostravel.Courier"), "com.korvan.Ostravel.Warden");
}

TEST(Editions, UnknownKeysTakeEachLookUpsOwnFallback) {
    // Matching is exact: a change of case or a trailing space makes an identifier unknown.
    const char* unknown[] = {"com.example.Other.Courier", "", "com.korvan.tidvel.Courier",
                             "COM.KORVAN.TIDVEL.COURIER", "com.korvan.Tidvel.Courier "};
    for (const char* id : unknown) {
        EXPECT_EQ(Editions::promptName(id), "name") << id;
        EXPECT_EQ(Editions::wardenIdentifier(id), "") << id;
    }
    EXPECT_EQ(Editions::makerWord("name"), "");
    // The empty maker word leaves two adjacent dots, whereas wardenIdentifier returns an empty
    // text for an unknown key.
    EXPECT_EQ(Editions::wardenMachServiceName("name"), "com..name.Warden");

    const char* editions[] = {"tidvel", "TIDVEL", "Tidvel ", "", "Tidvel.app", "korvan"};
    for (const char* e : editions)
        EXPECT_EQ(Editions::courierServiceName(e), "") << e;
    EXPECT_EQ(Editions::makerWord("quandrill"), "");
}
