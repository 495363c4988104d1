#pragma once
// The colour attribute a result row carries, as a plain record. The screens turn it into a real
// colour on the GUI thread; the model never needs more than these few states.

#include <cstdint>

struct ColorState {
    enum class Kind : std::uint8_t {
        unspecified, // a colour made with no arguments: no particular colour
        white,
        black,
    };
    Kind kind = Kind::unspecified;

    static constexpr ColorState white() { return ColorState{Kind::white}; }
    static constexpr ColorState black() { return ColorState{Kind::black}; }

    bool operator==(const ColorState&) const = default;
};
