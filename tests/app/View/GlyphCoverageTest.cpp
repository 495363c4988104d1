// Every text of the six string tables, and the language names of the menu, drawn in each font the
// theme names and in the system font: each character finds a glyph, in the font itself or in one
// the font matching falls back to, so no script shows as boxes. Fails on a machine whose fonts
// lack a script (Japanese and Chinese need tools/install-deps' CJK font).
#include "app/Controller/AppDelegate.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/MenuItem.hpp"
#include "platform/appkit/QtConversions.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/app/View/ScreensSupport.hpp"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const codes[] = {"en", "ja", "es", "fr", "de", "zh-Hant"};

// The font names of the theme's records, and "" for the system font.
std::set<std::string> themeFontNames() {
    std::set<std::string> names = {""};
    auto path = screens::builtBundle().pathForResource("TidvelUI", "plist");
    auto theme = path ? PropertyList::read(*path) : std::nullopt;
    if (!theme || !theme->dictionaryValue()) return names;
    for (const auto& [key, record] : *theme->dictionaryValue())
        if (const auto* fields = record.dictionaryValue())
            if (auto name = fields->find("name"); name != fields->end() && name->second.stringValue())
                names.insert(*name->second.stringValue());
    return names;
}

void collectTitles(const QMenu& menu, std::vector<std::string>& into) {
    for (QAction* action : menu.actions()) {
        if (!action->text().isEmpty()) into.push_back(action->text().toStdString());
        if (action->menu()) collectTitles(*action->menu(), into);
    }
}

// Whether Qt draws the character in `font` with a glyph of its own, in the font or in one of the
// fonts it falls back to: glyph 0 is the box a font shows for a character it lacks.
bool drawn(char32_t c, const QFont& font) {
    const QString one = QString::fromUcs4(&c, 1);
    QTextLayout layout(one, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(1e6);
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0) return false;
    return true;
}

// The characters of `text` that show as boxes in `font`, each once.
QString missingCharacters(const QString& text, const QFont& font, std::map<char32_t, bool>& known) {
    QString missing;
    for (char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control) continue;
        auto at = known.find(c);
        if (at == known.end()) at = known.emplace(c, drawn(c, font)).first;
        if (!at->second && !missing.contains(QString::fromUcs4(&c, 1))) missing += QString::fromUcs4(&c, 1);
    }
    return missing;
}

class GlyphCoverageTest : public screens::ScreenTest {};

} // namespace

TEST_F(GlyphCoverageTest, EveryTextOfTheSixTablesFindsItsGlyphsInEveryThemeFont) {
    std::vector<std::pair<std::string, std::vector<std::string>>> sets;
    for (const char* code : codes) {
        sets.emplace_back(code, screens::tableTexts(code));
        ASSERT_GT(sets.back().second.size(), 100u) << code;
    }
    AppDelegate delegate;
    auto menu = MainStoryboard::instantiateMainMenu(delegate);
    std::vector<std::string> titles;
    collectTitles(*menu, titles);
    ASSERT_GT(titles.size(), 6u);
    sets.emplace_back("menu", titles);

    for (const std::string& name : themeFontNames()) {
        const QFont font = toQFont(Font{name, 13});
        std::map<char32_t, bool> known;
        for (const auto& [set, texts] : sets) {
            int faults = 0;
            for (const std::string& text : texts) {
                const QString missing = missingCharacters(QString::fromStdString(text), font, known);
                if (missing.isEmpty()) continue;
                // A few examples per font and table say enough.
                if (++faults <= 3)
                    ADD_FAILURE() << set << ": \"" << text << "\" drawn in \""
                                  << (name.empty() ? "the system font" : name) << "\" ("
                                  << font.family().toStdString() << ") shows boxes for "
                                  << missing.toStdString();
            }
            if (faults > 3) ADD_FAILURE() << set << ": " << faults << " texts in all";
        }
    }
}
