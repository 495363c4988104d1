#pragma once
// A colour as four components from 0 to 1. A plain record with no drawing attached, so code that
// builds no widgets (the theme table) can hand colours around; the views turn it into paint.

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // The components are kept as given; drawing clamps them to 0...1.
    static Color colorWithRed(double red, double green, double blue, double alpha) {
        return Color{red, green, blue, alpha};
    }
    static Color white() { return Color{1, 1, 1, 1}; }
    static Color black() { return Color{0, 0, 0, 1}; }
    static Color clear() { return Color{0, 0, 0, 0}; }

    bool operator==(const Color&) const = default;
};
