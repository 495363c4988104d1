#pragma once
// Applies theme records to buttons, menu items and text fields, builds the styled texts of the
// pie graphs, asks the two standard questions, and looks texts up in the interface language.
// Callers localise what they pass; only the alerts' and the open panel's own texts are localised
// here.

#include "app/MyUI.hpp"
#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/MenuItem.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/ByteCountFormatter.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class UIUtil {
public:
    UIUtil() = delete;

    // The localisation bundle of the chosen interface language; empty until the left list first
    // comes on screen (which sets it as LeftTableViewController::languageBundle).
    static inline std::optional<Bundle> languageBundle;
    // The text of a key in the interface language: the bundle's string in the table "English", or
    // the key itself when the table lacks it or no bundle is set.
    static std::string localizedString(const std::string& key);
    // A text that tells a count: the text of `one` when the count is one (whose wording each
    // language settles for itself), otherwise that of `many` with the count for its "%@".
    static std::string countedString(std::int64_t count, const std::string& one, const std::string& many);

    // The width the longest of the texts of these keys takes in the font, in any of the six
    // languages: a control that size shows its text whole whichever language is chosen.
    static double widestText(const std::vector<std::string>& keys, const Font& font);
    // The control made as wide as the longest text of the keys needs in the record's font, with
    // `padding` beside it, and never narrower than `least`.
    static void fitWidth(QWidget& control, const std::vector<std::string>& keys, const MyUI& style, int least,
                         int padding = 24);

    // Centred title in the record's colour and font, textured-square bezel, and the record's
    // button background when its opacity is above 0 (otherwise the button's layer is left alone).
    static void setBtnAttribute(Button& btn, const std::string& title, const MyUI& myui);
    static void setMenuAttribute(MenuItem& menu, const std::string& title, const MyUI& myui);
    // An item whose title is the interface language's text for `key` ("%@" standing for the
    // edition's name); localizeMenu() writes it again.
    static MenuItem* addLocalizedItem(Menu& menu, const std::string& key, MenuItem::Action action = {});
    // Retitles every item made by addLocalizedItem(), in the menu and its submenus.
    static void localizeMenu(Menu& menu);
    // Plain text, then the record's colour, then its font.
    static void setTextAttribute(TextField& txt, const std::string& title, const MyUI& myui);
    // Restyles the text the field holds now.
    static void setTextAttribute(TextField& txt, const MyUI& myui);
    static void setTextAttribute(TextField& txt, const MyUI& myui, TextAlignment fontStyle);
    static void setTextAttribute(TextField& txt, const MyUI& myui, TextAlignment fontStyle,
                                 std::int64_t tailIndent);

    // True when the user answers "Confirm". Main thread; waits for the answer.
    static bool dialogOKCancel(const std::string& question, const std::string& text);
    static void showEmptyInfoModule();
    // "ERROR" with the text of a key, both in the interface language, and an OK button.
    static void showError(const std::string& text);

    // Byte counts in the words and with the decimal separator of the interface language at the
    // time each count is written.
    static ByteCountFormatter byteCountFormatter();
    // The code of the interface language, the name of its bundle's folder "<code>.lproj"; "en"
    // while no language bundle is set.
    static std::string languageCode();
    // An open panel that speaks the interface language: the words it says of its own accord, and
    // its refusal of a pick outside the root, which names the root as the Mac's "/".
    static OpenPanel openPanel();

    // The interface language's decimal separator ("," in German); that of English while no
    // language bundle is set.
    static std::string decimalSeparator();
    // A number written with "." as C writes it, in the interface language's way.
    static std::string localizedNumber(std::string number);

    static AttributedString setAttributedString(const std::string& string, const std::string& style,
                                                double size, const Color& stringColor = Color::white());

private:
    static Color textColor(const MyUI& myui);
    static Font font(const MyUI& myui);
};
