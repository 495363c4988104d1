/*
 * Paints text fields into images and looks for pixels near an expected colour, which shows whose
 * colour is used, where a line ends and whether a background is drawn. Line breaking is checked on
 * the text the field reports as shown, word by word. Text that is measured or rendered gets a
 * named font and size, because the widths depend on them.
 */
#include "platform/appkit/TextField.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace {
// Whether any pixel of the rendered field is close to the colour.
bool shows(const QImage& image, QColor color, int left = 0, int right = -1) {
    if (right < 0) right = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x < right; ++x) {
            QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                std::abs(c.blue() - color.blue()) < 40 && c.alpha() > 100)
                return true;
        }
    return false;
}

QImage render(TextField& field) {
    QImage image(field.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled before the field paints on it.
    image.fill(Qt::white);
    field.render(&image);
    return image;
}
} // namespace

TEST(TextField, PlainTextUsesTheFieldsColourAttributedTextItsOwn) {
    TextField field;
    field.resize(200, 24);
    field.setStringValue("abc");
    field.setTextColor(Color{1, 0, 0, 1});
    field.setFont(Font::fontWithName("DejaVu Sans", 18));
    EXPECT_FALSE(field.hasAttributedText());
    EXPECT_TRUE(shows(render(field), Qt::red));

    field.setAttributedStringValue(
        AttributedString{"abc", Color{0, 0, 1, 1}, Font::fontWithName("DejaVu Sans", 18), {}});
    EXPECT_EQ(field.stringValue(), "abc");
    EXPECT_EQ(field.effectiveTextColor(), (Color{0, 0, 1, 1}));
    QImage blue = render(field);
    EXPECT_TRUE(shows(blue, Qt::blue));
    EXPECT_FALSE(shows(blue, Qt::red));

    // Setting a plain string drops the attributed text together with its blue, and the red set
    // earlier on the field applies again.
    field.setStringValue("xyz");
    EXPECT_FALSE(field.hasAttributedText());
    EXPECT_EQ(field.effectiveTextColor(), (Color{1, 0, 0, 1}));
}

TEST(TextField, TailIndentEndsTheLineThatFarFromTheLeadingEdge) {
    TextField field;
    field.resize(400, 24);
    const std::string longText(80, 'W');
    // Eighty wide letters would run far past the field, so only the indent of 100 can end the line
    // there. The check on the right starts at 110 to leave some room at the cut.
    field.setAttributedStringValue(AttributedString{longText, Color::black(),
                                                    Font::fontWithName("DejaVu Sans", 14),
                                                    ParagraphStyle{TextAlignment::left, 100}});
    QImage image = render(field);
    EXPECT_TRUE(shows(image, Qt::black, 0, 100));
    EXPECT_FALSE(shows(image, Qt::black, 110, 400));
}

TEST(TextField, BackgroundOnlyWhenDrawn) {
    TextField field;
    field.resize(60, 20);
    field.setBackgroundColor(Color{0, 1, 0, 1});
    EXPECT_FALSE(shows(render(field), Qt::green));
    field.setDrawsBackground(true);
    EXPECT_TRUE(shows(render(field), Qt::green));
}

// Lines break between words: a word too wide for the field is cut at its end with an ellipsis and
// no part of it starts the next line.
TEST(TextField, WrappedLinesBreakBetweenWordsOnly) {
    struct Case {
        const char* text;
        int width;
    };
    const Case cases[] = {
        {"Benutzerprotokolle Sammelordner", 90},
        {"Sketchbook.app Sketchbook.app", 80},
        {"Caches der Anwendungen", 200},
    };
    for (const Case& c : cases) {
        TextField field;
        field.setFont(Font::fontWithName("DejaVu Sans", 14));
        field.setMaximumNumberOfLines(2);
        field.resize(c.width, 40);
        field.setStringValue(c.text);
        const QStringList words = QString(c.text).split(' ');
        const QStringList lines = QString::fromStdString(field.shownText()).split('\n');
        ASSERT_FALSE(lines.isEmpty()) << c.text;
        for (const QString& line : lines) {
            for (QString token : line.split(' ', Qt::SkipEmptyParts)) {
                // U+2026 is the ellipsis. Without it a cut token must begin one of the words, so
                // "Benutzerpro…" passes, while a leftover "tokolle" at the start of the next line
                // has no ellipsis and equals no word.
                const bool cut = token.endsWith(QChar(0x2026));
                if (cut) token.chop(1);
                bool whole = false;
                for (const QString& word : words)
                    whole |= cut ? word.startsWith(token) : word == token;
                EXPECT_TRUE(whole) << c.text << ": \"" << line.toStdString() << "\"";
            }
        }
    }
    // With enough width the text stays on one line, though two are allowed: no line break is added
    // and nothing is cut.
    TextField roomy;
    roomy.setFont(Font::fontWithName("DejaVu Sans", 14));
    roomy.setMaximumNumberOfLines(2);
    roomy.resize(400, 40);
    roomy.setStringValue("Caches der Anwendungen");
    EXPECT_EQ(roomy.shownText(), "Caches der Anwendungen");
    EXPECT_FALSE(roomy.isTruncated());
}
