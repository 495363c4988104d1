/*
 * Checks the helpers that apply a style record to buttons, text fields and menu items, and those
 * that show alerts and write numbers in the interface language. The fixture records alerts and
 * answers them with its answer member, so a test sets that, calls the helper and reads back what
 * was shown. The language is the shared LeftTableViewController::languageBundle, which tests
 * switch midway and the fixture clears before and after each test.
 */
#include "app/View/UIUtil.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/TempRoot.hpp"

using UIUtilTest = screens::ScreenTest;

namespace {
// Colour channels run from 0 to 255, and the alpha after each triple from 0 to 1: opaque white
// text on a half-transparent background of 59, 130, 196.
const MyUI scanButton("DejaVu Sans-Bold", 16, 7, 255, 255, 255, 1, 59, 130, 196, 0.5);
} // namespace

TEST_F(UIUtilTest, ButtonsTakeTitleBezelAndABackgroundOnlyWhenItShows) {
    Button styled;
    UIUtil::setBtnAttribute(styled, "Scan", scanButton);
    ASSERT_TRUE(styled.attributedTitle());
    const AttributedString title = *styled.attributedTitle();
    EXPECT_EQ(title.string, "Scan");
    EXPECT_EQ(title.foregroundColor, (Color{1, 1, 1, 1}));
    EXPECT_EQ(title.font, Font::fontWithName("DejaVu Sans-Bold", 16));
    ASSERT_TRUE(title.paragraphStyle);
    EXPECT_EQ(title.paragraphStyle->alignment, TextAlignment::center);
    // The raw value is pinned too, so reordering the enum fails here even though the names still
    // match.
    EXPECT_EQ(std::int64_t(title.paragraphStyle->alignment), 2);
    EXPECT_EQ(styled.bezelStyle(), BezelStyle::texturedSquare);
    ASSERT_TRUE(styled.wantsLayer());
    EXPECT_EQ(styled.layer().backgroundColor, Color::colorWithRed(59.0 / 255, 130.0 / 255, 196.0 / 255, 0.5));

    // No background in the record: a background the button had stays as it was.
    Button kept;
    // A colour set beforehand tells a background left alone from one that was cleared.
    kept.layer().backgroundColor = Color{1, 0, 0, 1};
    MyUI noBackground = scanButton;
    // The background channels stay filled and the alpha alone is zeroed, so it is the alpha that
    // decides whether a background is set.
    noBackground.balpha = 0;
    UIUtil::setBtnAttribute(kept, "Rescan", noBackground);
    EXPECT_EQ(kept.layer().backgroundColor, (Color{1, 0, 0, 1}));
    EXPECT_EQ(kept.title(), "Rescan");

    // A record of a colour key: its colour in Arial at 12 points, no background.
    Button plain;
    // A default record supplies the font, the size and a text alpha of 1, so setting red alone
    // gives opaque red.
    MyUI colourKey;
    colourKey.red = 255;
    UIUtil::setBtnAttribute(plain, "Back", colourKey);
    EXPECT_EQ(plain.attributedTitle()->font, Font::fontWithName("Arial", 12));
    EXPECT_EQ(plain.attributedTitle()->foregroundColor, (Color{1, 0, 0, 1}));
    // Setting a background makes the button layer-backed, as in the first case, so the absence of
    // a layer shows that this step was skipped.
    EXPECT_FALSE(plain.wantsLayer());
}

TEST_F(UIUtilTest, TextFieldsAreRestyledWithTheTextTheyHold) {
    // A channel of 51 becomes 51 / 255 = 0.2, while the alpha of 0.5 is taken over unscaled.
    const MyUI record("DejaVu Sans", 13, 5, 255, 51, 0, 0.5, 0, 0, 0, 0);
    TextField field;
    field.setStringValue("abc");
    UIUtil::setTextAttribute(field, record);
    AttributedString shown = field.attributedStringValue();
    EXPECT_EQ(shown.string, "abc");
    EXPECT_EQ(shown.foregroundColor, (Color{1.0, 0.2, 0.0, 0.5}));
    EXPECT_EQ(shown.font, Font::fontWithName("DejaVu Sans", 13));
    // Without an alignment argument no paragraph style is attached at all, rather than a default
    // one.
    EXPECT_FALSE(shown.paragraphStyle);

    UIUtil::setTextAttribute(field, record, TextAlignment::center);
    EXPECT_EQ(field.attributedStringValue().paragraphStyle, (ParagraphStyle{TextAlignment::center, 0}));
    // The last argument ends up in the second field of the paragraph style, which is 0 when it is
    // left out, as in the call before.
    UIUtil::setTextAttribute(field, record, TextAlignment::left, 250);
    EXPECT_EQ(field.attributedStringValue().paragraphStyle, (ParagraphStyle{TextAlignment::left, 250}));
    EXPECT_EQ(field.stringValue(), "abc");

    // With a title: plain text in the field's colour and font.
    UIUtil::setTextAttribute(field, "Selected", record);
    // The earlier calls left attributed text in the field, so this shows that the overload removes
    // it.
    EXPECT_FALSE(field.hasAttributedText());
    EXPECT_EQ(field.stringValue(), "Selected");
    EXPECT_EQ(field.textColor(), (Color{1.0, 0.2, 0.0, 0.5}));
    EXPECT_EQ(field.font(), Font::fontWithName("DejaVu Sans", 13));
}

TEST_F(UIUtilTest, MenuItemsTakeTheCentredStyledTitle) {
    MenuItem item;
    UIUtil::setMenuAttribute(item, "English", scanButton);
    // Ends the test if there is no styled title, since it is dereferenced below.
    ASSERT_TRUE(item.attributedTitle());
    EXPECT_EQ(item.title(), "English");
    EXPECT_EQ(item.attributedTitle()->paragraphStyle->alignment, TextAlignment::center);
}

TEST_F(UIUtilTest, TheQuestionIsTrueOnlyForTheFirstButton) {
    struct Case {
        ModalResponse answer;
        bool result;
    };
    // A stop response, the second button and a bare 0 all count as no: the result depends on
    // equality with the first button's code, not on the answer being nonzero.
    const Case cases[] = {{alertFirstButtonReturn, true},
                          {alertSecondButtonReturn, false},
                          {modalResponseStop, false},
                          {0, false}};
    for (const auto& c : cases) {
        // The presenter reads this member when an alert is shown, so each case gets its own answer
        // without a new presenter.
        answer = c.answer;
        EXPECT_EQ(UIUtil::dialogOKCancel("Confirmation", "Are you sure to delete selected files?"), c.result);
    }
    // The alerts add up over the loop, one for each case.
    ASSERT_EQ(alerts.size(), 4u);
    EXPECT_EQ(alerts[0].message, "Confirmation");
    EXPECT_EQ(alerts[0].informative, "Are you sure to delete selected files?");
    EXPECT_EQ(alerts[0].style, AlertStyle::warning);
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Confirm", "Cancel"}));
}

TEST_F(UIUtilTest, TheAlertsLocaliseTheirOwnTexts) {
    struct Case {
        // No value stands for no language bundle, which gives the English words.
        std::optional<std::string> language;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {std::nullopt, {"Confirm", "Cancel"}},
        {"ja", {"確認", "キャンセル"}},
        {"de", {"Bestätigen", "Abbrechen"}},
    };
    for (const auto& c : cases) {
        // Each pass starts with an empty list, so index 0 is the alert just shown.
        alerts.clear();
        if (c.language)
            LeftTableViewController::languageBundle = screens::languageFolder(*c.language);
        else
            LeftTableViewController::languageBundle.reset();
        UIUtil::dialogOKCancel("q", "t");
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].buttons, c.buttons);
        EXPECT_EQ(alerts[0].message, "q") << "callers localise their own texts";
    }

    // A table that lacks the key shows the key.
    TempRoot root;
    root.writeFile("/xx.lproj/English.strings",
                   std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                               "<key>Cancel</key><string>Nein</string></dict></plist>"));
    // This table holds Cancel alone, so the buttons mix a translated word with the bare key
    // Confirm.
    LeftTableViewController::languageBundle = Bundle::atPath((root / "/xx.lproj").string());
    alerts.clear();
    UIUtil::dialogOKCancel("q", "t");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Confirm", "Nein"}));

    LeftTableViewController::languageBundle = screens::languageFolder("fr");
    alerts.clear();
    // Unlike the question, this alert translates its message and its text itself, and it has a
    // single button.
    UIUtil::showEmptyInfoModule();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Erreur");
    EXPECT_EQ(alerts[0].informative, "Cette catégorie est vide !");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"OK"}));
}

TEST_F(UIUtilTest, StyledTextsOfTheGraphs) {
    // An empty text is accepted and gives a styled string of length 0.
    const AttributedString empty = UIUtil::setAttributedString("", "DejaVu Sans", 11);
    EXPECT_EQ(empty.length(), 0u);
    // The colour argument may be left out, which gives white; the last call passes blue instead.
    const AttributedString label = UIUtil::setAttributedString("42%", "DejaVu Sans-Bold", 14.5);
    EXPECT_EQ(label.string, "42%");
    EXPECT_EQ(label.foregroundColor, Color::white());
    EXPECT_EQ(label.font, Font::fontWithName("DejaVu Sans-Bold", 14.5));
    EXPECT_EQ(UIUtil::setAttributedString("x", "DejaVu Sans", 9, Color{0, 0, 1, 1}).foregroundColor,
              (Color{0, 0, 1, 1}));
}

// Byte counts read in the interface language's words, switched when the language is.
TEST_F(UIUtilTest, ByteCountsInTheInterfaceLanguage) {
    // The formatter is made before a language is set and serves the whole test, so it has to look
    // the language up at each call, not when it is made.
    const ByteCountFormatter formatter = UIUtil::byteCountFormatter();
    EXPECT_EQ(formatter.string(0), "Zero KB");
    LeftTableViewController::languageBundle = screens::languageFolder("fr");
    EXPECT_EQ(formatter.string(0), "Zéro Ko");
    // Units step by 1000 and kilobytes show no decimals, so 1500 bytes is 1.5 rounded up to 2,
    // while 999 is still counted in bytes.
    EXPECT_EQ(formatter.string(1500), "2 Ko");
    EXPECT_EQ(formatter.string(999), "999 octets");
    LeftTableViewController::languageBundle = screens::languageFolder("de");
    // A count of 1 takes the singular word.
    EXPECT_EQ(formatter.string(1), "1 Byte");
}

// A fraction is written as the interface language writes it, also by a formatter made before the
// language changed.
TEST_F(UIUtilTest, NumbersTakeTheDecimalSeparatorOfTheInterfaceLanguage) {
    const ByteCountFormatter formatter = UIUtil::byteCountFormatter();
    struct Case {
        const char* code;
        const char* size;
        const char* number;
    };
    // Megabytes show one decimal here. localizedNumber changes the separator alone: French reads
    // Mo in the formatted size but keeps the GB of the string it was given.
    const Case cases[] = {
        {"en", "60.4 MB", "12.50GB"}, {"ja", "60.4 MB", "12.50GB"}, {"zh-Hant", "60.4 MB", "12.50GB"},
        {"de", "60,4 MB", "12,50GB"}, {"fr", "60,4 Mo", "12,50GB"}, {"es", "60,4 MB", "12,50GB"},
    };
    for (const Case& c : cases) {
        LeftTableViewController::languageBundle = screens::languageFolder(c.code);
        EXPECT_EQ(formatter.string(60'400'000), c.size) << c.code;
        EXPECT_EQ(UIUtil::localizedNumber("12.50GB"), c.number) << c.code;
    }
    // Without a language bundle the point returns, so nothing of Spanish, the last case, stays
    // behind in the formatter.
    LeftTableViewController::languageBundle.reset();
    EXPECT_EQ(formatter.string(1'230'000'000), "1.23 GB");
}
