#pragma once
// The left module list. For now only the interface-language bundle that every screen reads its
// texts from lives here.

#include "platform/foundation/Bundle.hpp"

#include <optional>
#include <string>

class LeftTableViewController {
public:
    // The localisation bundle of the chosen interface language; empty until the list first comes
    // on screen. Written only from SwitchLanguageService::getBundle().
    static inline std::optional<Bundle> languageBundle;

    // The text of a key in the interface language: the bundle's string in the table "English", or
    // the key itself when the table lacks it or no bundle is set.
    static std::string localizedString(const std::string& key);
};
