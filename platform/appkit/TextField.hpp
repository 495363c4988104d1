#pragma once
// A one-line text label: plain text in the field's own colour, font and alignment, or an
// attributed text whose attributes take their place. A text too long for the field is cut at its
// tail with an ellipsis.

#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/View.hpp"

#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class TextField : public View {
public:
    explicit TextField(QWidget* parent = nullptr);
    explicit TextField(const Rect& frame, QWidget* parent = nullptr);
    // A label showing the text, sized by its container.
    static TextField* labelWithString(const std::string& text, QWidget* parent = nullptr);

    // The characters shown, attributed or not.
    std::string stringValue() const;
    // Shows plain text in the field's colour and font; an attributed text shown before is dropped.
    void setStringValue(const std::string& text);
    // The shown text with its attributes; a plain text comes back with none.
    AttributedString attributedStringValue() const;
    void setAttributedStringValue(const AttributedString& text);
    bool hasAttributedText() const { return attributed_.has_value(); }

    Color textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    Font font() const { return font_; }
    void setFont(const Font& font);
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment alignment);

    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color);
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);

    // Where a text too long for one line is cut: at its end, or in its middle (for paths, whose
    // start and end both matter).
    enum class LineBreakMode { byTruncatingTail, byTruncatingMiddle };
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    // The lines as drawn at the field's present width, joined by "\n".
    std::string shownText() const;

    // Lines the text may take: 1 keeps it on one line cut at its end; more wrap it at words, the
    // last line cut. A field of several lines asks its layout for the height its text needs.
    int maximumNumberOfLines() const { return maximumNumberOfLines_; }
    void setMaximumNumberOfLines(int lines);
    // Whether the text is cut at the field's present width.
    bool isTruncated() const;
    bool hasHeightForWidth() const override { return maximumNumberOfLines_ > 1; }
    int heightForWidth(int width) const override;

    std::string toolTipText() const;
    void setToolTipText(const std::string& tip);

    // What is drawn: colour, font and paragraph style after the attributes are applied.
    Color effectiveTextColor() const;
    Font effectiveFont() const;
    ParagraphStyle effectiveParagraphStyle() const;

protected:
    void draw(const Rect& dirtyRect) override;

private:
    std::string text_;
    std::optional<AttributedString> attributed_;
    Color textColor_ = Color::black();
    Font font_ = Font::systemFont(13);
    TextAlignment alignment_ = TextAlignment::natural;
    std::optional<Color> backgroundColor_;
    bool drawsBackground_ = false;
    int maximumNumberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::byTruncatingTail;

    // The font the text is drawn in at a width.
    QFont fittedFont(double width) const;
    // The lines drawn in a width, the last one cut where the text does not fit.
    std::vector<QString> lines(double width, bool* truncated = nullptr) const;
    double textWidth(double fieldWidth) const;
    // Tells a listener of TextFit when the text drawn in the box is cut, its lines run past the
    // field's height or it was made smaller.
    void tellFit(const QFont& drawn, const QRectF& box, double linesHeight, bool truncated) const;
};
