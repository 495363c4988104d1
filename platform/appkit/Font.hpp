#pragma once
// A font as its name and size in points. A plain record: the views resolve it when they draw.
// Names follow the Mac's form "Family" or "Family-Style" ("DejaVu Sans-Bold", "Times-Roman"); a
// family the host does not have is replaced by the closest one it has.

#include <string>

struct Font {
    std::string fontName;
    double pointSize = 13;

    static Font fontWithName(std::string name, double size) { return Font{std::move(name), size}; }
    // The interface's own font at the given size.
    static Font systemFont(double size) { return Font{"", size}; }

    bool operator==(const Font&) const = default;
};
