/*
 * Turns theme records and text keys into what controls show. Text lookups go through
 * languageBundle, and the language code and decimal separator are worked out from that bundle's
 * folder, so changing the bundle changes all of them at the next call. Text already placed in a
 * control stays as it was; for menus, the key is kept as the item's identifier and localizeMenu()
 * writes the titles again. The styling methods share two private helpers that convert a record to
 * a colour and a font.
 */
#include "app/View/UIUtil.hpp"

#include "app/AppModuleService.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/QtConversions.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/OutsideFolderSentence.hpp"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <filesystem>

std::string UIUtil::localizedString(const std::string& key) {
    if (!languageBundle) return key;
    return languageBundle->localizedString(key, "", "English");
}

// Only the first "%@" is replaced, and zero takes the text of `many`: a count of 3 with "%@ files"
// gives "3 files". The text of `one` is returned as it stands, without inserting the number.
std::string UIUtil::countedString(std::int64_t count, const std::string& one, const std::string& many) {
    if (count == 1) return localizedString(one);
    std::string text = localizedString(many);
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, std::to_string(count));
    return text;
}

double UIUtil::widestText(const std::vector<std::string>& keys, const Font& font) {
    // The six tables of the bundle, read once.
    static std::string folder;
    static std::vector<Bundle> tables;
    // The tables are read again only when the main bundle's resource path differs from the
    // remembered one. A language whose folder can't be opened is left out of the measurement.
    if (folder != Bundle::main().resourcePath()) {
        folder = Bundle::main().resourcePath();
        tables.clear();
        for (const char* code : {"en", "ja", "es", "fr", "de", "zh-Hant"})
            if (auto table = Bundle::atPath(folder + "/" + code + ".lproj")) tables.push_back(*table);
    }
    const QFontMetricsF metrics(toQFont(font));
    double widest = 0;
    for (const std::string& key : keys) {
        // The bare key is measured too, because localizedString() shows it when there is no bundle
        // or no translation.
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(key)));
        for (const Bundle& table : tables)
            widest = std::max(widest, metrics.horizontalAdvance(
                                          QString::fromStdString(table.localizedString(key, "", "English"))));
    }
    return widest;
}

void UIUtil::fitWidth(QWidget& control, const std::vector<std::string>& keys, const MyUI& style, int least,
                      int padding) {
    // Rounded up before the padding is added, so no fraction of a pixel is lost: a text 80.2 wide
    // with padding 24 needs 105.
    const int needed = static_cast<int>(std::ceil(widestText(keys, font(style)))) + padding;
    control.setFixedWidth(std::max(least, needed));
}

// The record's colour parts run from 0 to 255 and Color takes 0 to 1, so 255 becomes 1; the
// opacity is passed on unscaled.
Color UIUtil::textColor(const MyUI& myui) {
    return Color::colorWithRed(myui.red / 255, myui.green / 255, myui.blue / 255, myui.alpha);
}

Font UIUtil::font(const MyUI& myui) {
    return Font::fontWithName(myui.name, myui.size);
}

void UIUtil::setBtnAttribute(Button& btn, const std::string& title, const MyUI& myui) {
    const ParagraphStyle centred{TextAlignment::center, 0};
    btn.setAttributedTitle(AttributedString{title, textColor(myui), font(myui), centred});
    btn.setBezelStyle(BezelStyle::texturedSquare);
    if (myui.balpha > 0) {
        // The layer is asked for before its background is set, and a repaint is requested after.
        btn.setWantsLayer(true);
        btn.layer().backgroundColor =
            Color::colorWithRed(myui.bred / 255, myui.bgreen / 255, myui.bblue / 255, myui.balpha);
        btn.setNeedsDisplay();
    }
}

void UIUtil::setMenuAttribute(MenuItem& menu, const std::string& title, const MyUI& myui) {
    const ParagraphStyle centred{TextAlignment::center, 0};
    menu.setAttributedTitle(AttributedString{title, textColor(myui), font(myui), centred});
}

void UIUtil::setTextAttribute(TextField& txt, const std::string& title, const MyUI& myui) {
    txt.setStringValue(title);
    txt.setTextColor(textColor(myui));
    txt.setFont(font(myui));
}

// Reads the field's present text back and sets it again with attributes, so the text has to be in
// the field before this call. No paragraph style is given here; the overloads below add alignment
// and tail indent.
void UIUtil::setTextAttribute(TextField& txt, const MyUI& myui) {
    txt.setAttributedStringValue(
        AttributedString{txt.stringValue(), textColor(myui), font(myui), std::nullopt});
}

void UIUtil::setTextAttribute(TextField& txt, const MyUI& myui, TextAlignment fontStyle) {
    txt.setAttributedStringValue(
        AttributedString{txt.stringValue(), textColor(myui), font(myui), ParagraphStyle{fontStyle, 0}});
}

void UIUtil::setTextAttribute(TextField& txt, const MyUI& myui, TextAlignment fontStyle,
                              std::int64_t tailIndent) {
    txt.setAttributedStringValue(AttributedString{txt.stringValue(), textColor(myui), font(myui),
                                                  ParagraphStyle{fontStyle, double(tailIndent)}});
}

bool UIUtil::dialogOKCancel(const std::string& question, const std::string& text) {
    Alert alert;
    alert.messageText = question;
    alert.informativeText = text;
    alert.alertStyle = AlertStyle::warning;
    // The order of the buttons carries the meaning: "Confirm" is added first, so only the
    // first-button answer returns true, and every other answer counts as a refusal.
    alert.addButton(UIUtil::localizedString("Confirm"));
    alert.addButton(UIUtil::localizedString("Cancel"));
    return alert.runModal() == alertFirstButtonReturn;
}

void UIUtil::showEmptyInfoModule() {
    // Passed as a key: showError() does the translating, so translating here as well would look up
    // a translated text.
    showError("This category is empty!");
}

void UIUtil::showError(const std::string& text) {
    Alert alert;
    alert.messageText = UIUtil::localizedString("ERROR");
    alert.informativeText = UIUtil::localizedString(text);
    alert.addButton(UIUtil::localizedString("OK"));
    alert.runModal();
}

AttributedString UIUtil::setAttributedString(const std::string& string, const std::string& style, double size,
                                             const Color& stringColor) {
    return AttributedString{string, stringColor, Font::fontWithName(style, size), std::nullopt};
}

// Both callbacks look the language up when they are called instead of holding a value, so a
// formatter kept across a change of language follows it.
ByteCountFormatter UIUtil::byteCountFormatter() {
    return ByteCountFormatter([] { return decimalSeparator(); },
                              [](const std::string& english) { return localizedString(english); });
}

std::string UIUtil::languageCode() {
    if (!languageBundle) return "en";
    // A path ending in a slash has no file name, so its parent is taken first: "x/de.lproj/"
    // becomes "x/de.lproj" and gives "de". A folder without the ".lproj" extension counts as
    // English.
    std::filesystem::path folder = std::filesystem::path(languageBundle->bundlePath()).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    return folder.extension() == ".lproj" ? folder.stem().string() : "en";
}

OpenPanel UIUtil::openPanel() {
    OpenPanel panel;
    OpenPanelWords& words = panel.words;
    words.open = localizedString("Open");
    words.cancel = localizedString("Cancel");
    words.ok = localizedString("OK");
    words.enclosingFolder = localizedString("Enclosing Folder");
    words.desktop = localizedString("Desktop");
    words.documents = localizedString("Documents");
    words.downloads = localizedString("Downloads");
    words.pictures = localizedString("Pictures");
    words.applications = localizedString("Applications");
    // The "%@" in this text and the next two is left in place, as no name is known at this point.
    words.isALink = localizedString("%@ is a link, and links are not followed here.");
    words.notFound = localizedString("%@ can't be found.");
    words.notAPath = localizedString("%@ is neither a path nor a file:// address.");
    // Takes the language code and the lookup function, so the sentence is put together in the
    // language set now; a panel made earlier keeps its old wording.
    panel.outsideRootMessage = OutsideFolderSentence::text("/", languageCode(), localizedString);
    return panel;
}

std::string UIUtil::decimalSeparator() {
    std::string code = languageCode();
    // Bundle folders write the code with a hyphen, while the locale is asked for with an
    // underscore: "zh-Hant" becomes "zh_Hant".
    std::replace(code.begin(), code.end(), '-', '_');
    return Locale(code).decimalSeparator();
}

std::string UIUtil::localizedNumber(std::string number) {
    // Replaces the first point only and adds no grouping: with a comma as separator "23.53"
    // becomes "23,53", and a number without a point is returned unchanged. Text that is already
    // localised should not be passed in again.
    if (const auto dot = number.find('.'); dot != std::string::npos)
        number.replace(dot, 1, decimalSeparator());
    return number;
}

namespace {
// The lookup comes before the replacement, so each translation can put the name where its grammar
// needs it.
std::string menuTitle(const std::string& key) {
    std::string title = UIUtil::localizedString(key);
    if (auto at = title.find("%@"); at != std::string::npos)
        title.replace(at, 2, AppModuleService::fileName());
    return title;
}
} // namespace

MenuItem* UIUtil::addLocalizedItem(Menu& menu, const std::string& key, MenuItem::Action action) {
    MenuItem* item = menu.addItem(menuTitle(key), std::move(action));
    // Keeps the key, not the title. localizeMenu() needs it to find the text again, as a
    // translated title can't be looked up.
    item->identifier = key;
    return item;
}

void UIUtil::localizeMenu(Menu& menu) {
    for (MenuItem* item : menu.itemArray()) {
        // An item without an identifier keeps its title, but its submenu is still visited, so
        // marked items below it are retitled.
        if (!item->identifier.empty()) item->setTitle(menuTitle(item->identifier));
        if (Menu* submenu = item->submenu()) localizeMenu(*submenu);
    }
}
