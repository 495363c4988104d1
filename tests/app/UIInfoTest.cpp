/*
 * Checks how the theme's property list turns into MyUI records and how lookups by key follow
 * changes to the file. The first test hands tables straight to UIInfo::tableFrom, while the others
 * go through an InterfaceBundle, whose resources folder holds the TidvelUI.plist that the lookups
 * read. ThemeFile rewrites that file or shifts its times, so a test can change contents and stamp
 * separately. UIInfo keeps what it parsed between lookups, so the order of writes, stamps and
 * lookups matters. The last test leaves the bundle's own theme in place and checks its keys and
 * value ranges.
 */
#include "app/UIInfo.hpp"
#include "tests/app/InterfaceBundle.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace {

// Lets a test mix whole numbers, reals and strings in one braced list, each becoming a
// PropertyList value of the record.
PropertyList::Dictionary entries(std::initializer_list<std::pair<const std::string, PropertyList>> values) {
    return PropertyList::Dictionary(values);
}

// The theme file of the bundle, written as given.
class ThemeFile {
public:
    // Only the path is kept, so nothing is written until a test asks for it, and a bundle used
    // without a ThemeFile keeps the theme it came with.
    explicit ThemeFile(const InterfaceBundle& bundle)
        : path_((bundle.resources() / "TidvelUI.plist").string()) {}
    // ASSERT_TRUE leaves only this method when writing fails. The test is marked as failed but
    // carries on with whatever file is there.
    void write(const PropertyList::Dictionary& table) const { ASSERT_TRUE(PropertyList(table).write(path_)); }
    void writeText(const std::string& text) const {
        // Truncating rewrites the same file in place. The stream closes at the end of the method,
        // so the text is fully written before the next lookup.
        std::ofstream out(path_, std::ios::trunc);
        out << text;
    }
    // Sets the modification time this many seconds back.
    void age(int seconds) const {
        // Both times move relative to what the file has now, so repeated calls add up and the
        // access time shifts along with the modification time.
        struct stat st {};
        ASSERT_EQ(::stat(path_.c_str(), &st), 0);
        timespec times[2] = {st.st_atim, st.st_mtim};
        times[0].tv_sec -= seconds;
        times[1].tv_sec -= seconds;
        ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace

TEST(UIInfo, RecordsReadTheEntriesTheirKeyWordsName) {
    // The key alone picks the fields that are read, and the value may hold others, which must then
    // be ignored.
    struct Case {
        const char* key;
        PropertyList::Dictionary value;
        // MyUI takes name, size and weight, then red, green, blue and alpha, then the four
        // background parts in the same order.
        MyUI expected;
    };
    // A font key without a name gets Times-Roman, while a colour key stays at Arial 12 even when
    // its entry gives a name and size. Background parts count only for the button fonts, where a
    // missing balpha stays 0 although a missing alpha becomes 1. The words are matched by letter
    // case: Left_Color and Big_Font read nothing and give the default record, as does a key with
    // neither word.
    const Case cases[] = {
        {"table_title_font",
         entries({{"red", 10}, {"green", 20}, {"blue", 30}, {"alpha", 0.5}, {"size", 13}}),
         MyUI("Times-Roman", 13, 12, 10, 20, 30, 0.5, 0, 0, 0, 0)},
        {"left_main_view_color",
         entries({{"red", 1}, {"green", 2}, {"blue", 3}, {"name", "Helvetica"}, {"size", 40}}),
         MyUI("Arial", 12, 12, 1, 2, 3, 1, 0, 0, 0, 0)},
        {"category_title_font", entries({{"name", "DejaVu Sans"}, {"size", 14.5}, {"weight", 7}}),
         MyUI("DejaVu Sans", 14.5, 7, 0, 0, 0, 1, 0, 0, 0, 0)},
        {"rescan_button_font",
         entries({{"name", "N"}, {"red", 255}, {"bred", 1}, {"bgreen", 2}, {"bblue", 3}, {"balpha", 0.75}}),
         MyUI("N", 12, 12, 255, 0, 0, 1, 1, 2, 3, 0.75)},
        {"scan_button_font", entries({{"name", "N"}, {"bred", 9}}),
         MyUI("N", 12, 12, 0, 0, 0, 1, 9, 0, 0, 0)},
        {"Left_Color", entries({{"red", 200}, {"name", "X"}}), MyUI()},
        {"Big_Font", entries({{"red", 200}, {"name", "X"}}), MyUI()},
        {"plain", entries({{"red", 200}, {"alpha", 0.2}, {"balpha", 1}}), MyUI()},
        // A real where a whole number belongs is cut to its whole part.
        {"odd_color", entries({{"red", 12.9}, {"green", "x"}}),
         MyUI("Arial", 12, 12, 12, 0, 0, 1, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        // Each case gets a table of its own, so one entry cannot affect how another is read.
        const auto table =
            UIInfo::tableFrom(PropertyList(PropertyList::Dictionary{{c.key, PropertyList(c.value)}}));
        // An unrecognised key still has its record in the table. The check has to come before
        // at(), which throws for an absent key.
        ASSERT_EQ(table.count(c.key), 1u) << c.key;
        EXPECT_EQ(table.at(c.key), c.expected) << c.key;
    }
    // A property list whose top level is no dictionary gives an empty table, not an error.
    EXPECT_TRUE(UIInfo::tableFrom(PropertyList("not a table")).empty());
}

TEST(UIInfo, LookupsByKey) {
    TempRoot root;
    InterfaceBundle bundle(root);
    ThemeFile theme(bundle);
    theme.write(
        {{"a_color", PropertyList(entries({{"red", 255}, {"green", 51}, {"blue", 0}, {"alpha", 0.5}}))},
         {"b_color", PropertyList(entries({{"red", 0}, {"green", 0}, {"blue", 255}}))},
         {"t_font", PropertyList(entries({{"red", 255}, {"name", "DejaVu Sans"}, {"size", 11}}))}});
    // Colour parts are divided by 255, so green 51 becomes 0.2, while alpha is taken as it is and
    // defaults to 1 in the next entry.
    EXPECT_EQ(UIInfo::nsColor("a_color"), (Color{1.0, 0.2, 0.0, 0.5}));
    EXPECT_EQ(UIInfo::nsColor("b_color"), (Color{0, 0, 1, 1}));
    EXPECT_EQ(UIInfo::nsColor("t_font"), (Color{1, 0, 0, 1}));
    // A font entry carries its text colour too, and both lookups must give the same one.
    EXPECT_EQ(UIInfo::nsFontColor("t_font"), UIInfo::nsColor("t_font"));
    EXPECT_EQ(UIInfo::nsFont("t_font"), Font::fontWithName("DejaVu Sans", 11));
    EXPECT_EQ(UIInfo::nsMyUI("t_font").name, "DejaVu Sans");
    EXPECT_EQ(UIInfo::AllUIs().size(), 3u);
    // No fallback record: a missing key gives the defaults.
    EXPECT_EQ(UIInfo::nsMyUI("missing_font"), MyUI());
}

TEST(UIInfo, AnEditShowsAtTheNextLookupWhileUnchangedFilesAreNotParsedAgain) {
    TempRoot root;
    InterfaceBundle bundle(root);
    ThemeFile theme(bundle);
    const auto colourTable = [](int red) {
        // The text comes to about 130 characters. The buffer must stay larger than that, because
        // snprintf would cut the end off and leave a broken property list.
        char text[256];
        std::snprintf(text, sizeof text,
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>x_color</key><dict>"
                      "<key>red</key><integer>%03d</integer></dict></dict></plist>",
                      red);
        // The three-digit field keeps the text the same length for 100, 200 and 201, so the file's
        // size never gives an edit away.
        return std::string(text);
    };
    // Same size, written at once: the next lookup sees it.
    theme.writeText(colourTable(100));
    // This lookup fills the kept table, so the write that follows is tested against an earlier
    // reading and not against an empty start.
    EXPECT_EQ(UIInfo::nsMyUI("x_color").red, 100);
    theme.writeText(colourTable(200));
    EXPECT_EQ(UIInfo::nsMyUI("x_color").red, 200);

    // A file left alone is read once: contents swapped behind an unchanged stamp are not seen...
    theme.age(3600);
    // This lookup ties the kept table to the hour-old stamp. Without it the last reading would
    // belong to the newer stamp, and the swap below would be noticed.
    EXPECT_EQ(UIInfo::nsMyUI("x_color").red, 200);
    struct stat before {};
    ::stat(theme.path().c_str(), &before);
    // The write gives the file a new modification time, which is why the times saved just before
    // are put back afterwards, down to the nanosecond.
    theme.writeText(colourTable(201));
    timespec times[2] = {before.st_atim, before.st_mtim};
    utimensat(AT_FDCWD, theme.path().c_str(), times, 0);
    // Still 200 although the file now says 201. The system's own change time cannot be put back
    // this way, so a lookup that compared it as well would break this expectation.
    EXPECT_EQ(UIInfo::nsMyUI("x_color").red, 200);
    // ...until the file's modification time says it changed.
    theme.age(60);
    // Nothing was written between these two lookups: the 201 was there already, and only the stamp
    // has moved.
    EXPECT_EQ(UIInfo::nsMyUI("x_color").red, 201);

    // A file replaced by another is read again.
    theme.write({{"x_color", PropertyList(entries({{"red", 7}}))}});
    EXPECT_EQ(UIInfo::nsMyUI("x_color").red, 7);

    // A theme that disappears must not live on in the kept table: the record falls back to the
    // defaults and does not stay at red 7.
    std::filesystem::remove(theme.path());
    EXPECT_EQ(UIInfo::nsMyUI("x_color"), MyUI());
}

TEST(UIInfo, TheShippedThemeHoldsEveryKeyTheScreensLookUp) {
    TempRoot root;
    InterfaceBundle bundle(root);
    // These keys must be spelled exactly as the screens ask for them, hyphens and odd spellings
    // included, since a missing key gives a default record and no error.
    const std::vector<std::string> colourKeys = {"left_main_view_color",
                                                 "left_table_main_view_color",
                                                 "right_main_view_color",
                                                 "main_module_select_color",
                                                 "main_category_select_color",
                                                 "main_table_select_color",
                                                 "horizontalLine-center-color",
                                                 "charts-center-color",
                                                 "firstLoginModule_top_text_color",
                                                 "firstLoginModule_bottom_view_color",
                                                 "firstLoginModule_main_view_color",
                                                 "firstLoginModule_top_view_color",
                                                 "cpu_system_stroke_color",
                                                 "cpu_system_fill_color",
                                                 "cpu_user_stroke_color",
                                                 "cpu_user_fill_color",
                                                 "cpu_idle_stroke_color",
                                                 "cpu_idle_fill_color",
                                                 "cpu_nice_stroke_color",
                                                 "cpu_nice_fill_color",
                                                 "memory_free_stroke_color",
                                                 "memory_free_fill_color",
                                                 "memory_wired_stroke_color",
                                                 "memory_wired_fill_color",
                                                 "memory_active_stroke_color",
                                                 "memory_active_fill_color",
                                                 "memory_inactive_stroke_color",
                                                 "memory_inactive_fill_color",
                                                 "memory_compressed_stroke_color",
                                                 "memory_compressed_fill_color",
                                                 "disk_apps_stroke_color",
                                                 "disk_apps_fill_color",
                                                 "disk_document_stroke_color",
                                                 "disk_document_fill_color",
                                                 "disk_backup_stroke_color",
                                                 "disk_backup_fill_color",
                                                 "disk_other_stroke_color",
                                                 "disk_other_fill_color",
                                                 "disk_available_stroke_color",
                                                 "disk_available_fill_color",
                                                 "battery_charged_stroke_color",
                                                 "battery_charged_fill_color",
                                                 "battery_empty_stroke_color",
                                                 "battery_empty_fill_color"};
    const std::vector<std::string> fontKeys = {"logo_text_font",
                                               "module_name_font",
                                               "module_name_select_font",
                                               "module_header_font",
                                               "module_title_font",
                                               "select_size_font",
                                               "select_numberAndsize_font",
                                               "category_title_font",
                                               "category_size_text_font",
                                               "category_description_font",
                                               "category_size_font",
                                               "category_select_font",
                                               "status_title_font",
                                               "status_category_size_font",
                                               "table_title_font",
                                               "table_size_font",
                                               "table_path_font",
                                               "table_date_font",
                                               "table_background_date_font",
                                               "dashboard_graphic_font",
                                               "firstLoginModule_login-text_font",
                                               "firstLoginModule_login-descption_font",
                                               "firstLoginModule_login-top_title_font",
                                               "firstLoginModule_launch-text_font"};
    const std::vector<std::string> buttonKeys = {"module_scan_button_font", "scan_button_font",
                                                 "detail_scan_button_font", "rescan_button_font",
                                                 "status_review_button_font"};
    // 44 + 1 + 24 + 5 makes 74, so adding a key to a list or dropping one means changing this
    // number too. The numbered chart colours are in none of the lists and are checked by the loop
    // below.
    EXPECT_EQ(colourKeys.size() + 1 + fontKeys.size() + buttonKeys.size(), 74u);

    const auto table = UIInfo::AllUIs();
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(table.contains("charts-color-" + std::to_string(n))) << n;
    for (const auto& key : colourKeys) {
        // A missing key ends the test here, so the first one absent is the one reported.
        ASSERT_TRUE(table.contains(key)) << key;
        // The words in a key decide how its entry is read, so a colour key must not hold the word
        // that marks a font.
        EXPECT_EQ(key.find("font"), std::string::npos) << key;
    }
    for (const auto& key : fontKeys) {
        ASSERT_TRUE(table.contains(key)) << key;
        // Times-Roman is what a font entry gets when it gives no name, so finding it here means
        // the theme left the name out.
        EXPECT_NE(table.at(key).name, "Times-Roman") << key << " names its font";
    }
    for (const auto& key : buttonKeys) {
        ASSERT_TRUE(table.contains(key)) << key;
        EXPECT_NE(key.find("font"), std::string::npos) << key;
        // A background's alpha is 0 unless the entry sets it, and at 0 the button's background
        // would be invisible.
        EXPECT_GT(table.at(key).balpha, 0) << key << " draws its background";
    }
    // This pass covers the whole theme, including entries that are in none of the lists above.
    for (const auto& [key, ui] : table) {
        for (double c : {ui.red, ui.green, ui.blue, ui.bred, ui.bgreen, ui.bblue}) {
            EXPECT_GE(c, 0) << key;
            // Lookups divide by 255, so anything above it would give a colour part greater than 1.
            EXPECT_LE(c, 255) << key;
        }
        EXPECT_GT(ui.alpha, 0) << key;
        EXPECT_LE(ui.alpha, 1) << key;
    }
}
