#pragma once
// Text with attributes over its whole length: foreground colour, font and paragraph style. The
// interface only ever styles a text as a whole, so runs of attributes are not modelled.

#include "platform/appkit/Color.hpp"
#include "platform/appkit/Font.hpp"

#include <cstdint>
#include <optional>
#include <string>

// The values of the Mac's text alignments.
enum class TextAlignment : std::int64_t { left = 0, right = 1, center = 2, justified = 3, natural = 4 };

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::natural;
    // Positive: the lines end this many points from the leading edge; negative: this many points
    // before the trailing edge; 0: at the trailing edge.
    double tailIndent = 0;
    bool operator==(const ParagraphStyle&) const = default;
};

struct AttributedString {
    std::string string;
    std::optional<Color> foregroundColor;
    std::optional<Font> font;
    std::optional<ParagraphStyle> paragraphStyle;

    std::size_t length() const { return string.size(); }
    bool operator==(const AttributedString&) const = default;
};
