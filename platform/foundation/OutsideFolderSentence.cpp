/*
 * Joins the quoted folder to the wording: inside the sentence for the exact code "de", after the
 * looked-up lead-in for other codes.
 */
#include "platform/foundation/OutsideFolderSentence.hpp"

std::string OutsideFolderSentence::text(const std::string& folder, const std::string& languageCode,
                                        const Localize& localized) {
    const std::string quoted = "'" + folder + "'";
    if (languageCode == "de") return "Dateien/Verzeichnisse können nur in " + quoted + " ausgewählt werden";
    return (localized ? localized(leadIn) : std::string(leadIn)) + quoted;
}
