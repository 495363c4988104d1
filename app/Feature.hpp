#pragma once
// One feature blurb of a module, as the module table gives it.

#include <string>

struct Feature {
    std::string image;
    std::string description;
};
