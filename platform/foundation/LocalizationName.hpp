#pragma once
// How the bundle loader reads the language a bundle names (its CFBundleDevelopmentRegion, or a
// localisation folder's name): a language code with a script and a region after it, joined by "-"
// or "_" ("de", "de_DE", "zh-Hans-CN"), or the English name of the language ("German"), the old
// way of naming them. A region stands for its language where the bundle has no folder for the
// region, a Chinese region for its script, and a Chinese script for the regions that write it
// ("zh-Hans" for "zh_CN" and "zh_SG").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LocalizationName {
public:
    // The localisation folders ("de_DE.lproj", "de-DE.lproj", "de.lproj", "German.lproj") in which
    // the bundle loader finds the language named, the name's own first; nothing for an empty name.
    static std::vector<std::string> folders(std::string_view name);

    // The language code an English language name stands for ("German" to "de"), letter case
    // aside; nothing for any other text.
    static std::optional<std::string> codeOfEnglishName(std::string_view name);
    // The English name of a language code ("de" to "German"); nothing for a code without one.
    static std::optional<std::string> englishNameOf(std::string_view code);
};
