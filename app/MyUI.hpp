#pragma once
// One entry of the theme table: a font (name and size; the weight is carried but never applied),
// a text colour on a 0-255 scale with an opacity from 0 to 1, and a button background in the same
// form, drawn only when its opacity is above 0.

#include <cstdint>
#include <string>

struct MyUI {
    std::string name = "Arial";
    double size = 12;
    std::int64_t weight = 12;
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    double bred = 0;
    double bgreen = 0;
    double bblue = 0;
    double balpha = 0;

    MyUI() = default;
    MyUI(std::string name, double size, std::int64_t weight, double red, double green, double blue,
         double alpha, double bred, double bgreen, double bblue, double balpha)
        : name(std::move(name)), size(size), weight(weight), red(red), green(green), blue(blue), alpha(alpha),
          bred(bred), bgreen(bgreen), bblue(bblue), balpha(balpha) {}

    bool operator==(const MyUI&) const = default;
};
