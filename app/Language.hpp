#pragma once
// One candidate locale of the unused-language scan: the localisation folder names an application
// may keep its resources under, the locale's name (by which the packs are ordered), and whether
// the user does without it, so that its folders are offered for removal.

#include <string>
#include <vector>

struct Language {
    std::vector<std::string> folders;
    std::string displayName;
    bool enabled = false;
};
