#pragma once
// The refusal of a pick outside the folder a chooser keeps to, "You can only select files or
// directories in '<folder>'", said in one place for the open panel and the Shredder alike. German
// words it with the folder in the middle, which the string table's lead-in cannot.

#include <functional>
#include <string>

class OutsideFolderSentence {
public:
    // Looks an English text up in the interface language.
    using Localize = std::function<std::string(const std::string& english)>;

    // The sentence for the folder, named as given, in the language of the code through the
    // lookup; English without a lookup.
    static std::string text(const std::string& folder, const std::string& languageCode = "en",
                            const Localize& localized = {});

    // The string table's key of the lead-in.
    static constexpr const char* leadIn = "You can only select files or directories in ";
};
