#pragma once
// One entry of the module table: a row of the left list and, for a cleaning module, its categories.

#include "app/Category.hpp"
#include "app/Feature.hpp"

#include <optional>
#include <string>
#include <vector>

struct Module {
    std::string title;
    std::string image;
    // "Header" marks a section-header row of the left list.
    std::string tab;
    std::string description;
    std::vector<Feature> features;
    std::optional<std::vector<Category>> categories;
};
