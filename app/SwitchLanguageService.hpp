#pragma once
// The interface language: one of six codes, settled at start from the stored choice or the
// user's first preferred language, kept in the user default "SwitchLanguageService", and the
// localisation folder "<code>.lproj" of the main bundle loaded for it. Switching stores and loads
// only; whoever switches posts the language-change notification. Main thread only.

#include "platform/foundation/Bundle.hpp"

#include <optional>
#include <string>

class SwitchLanguageService {
public:
    SwitchLanguageService() = delete;

    static inline const std::string LocalLanguageKey = "SwitchLanguageService";
    // The localisation folder of the current code; empty before initUserLanguage().
    static inline std::optional<Bundle> bundle;

    static std::optional<Bundle> getBundle();
    // The stored code as it stands, or the detected one (not stored) while none is stored.
    static std::string getCurrentLanguage();
    // At start: detects and stores a code on the first start, then loads its folder. The
    // Ostravel and Pelgrimond editions always start in English.
    static void initUserLanguage();
    // Stores the code and loads its folder, unless it is already the stored code.
    static void setUserLanguage(const std::string& language);
    // The stored code; nothing while none is stored as text.
    static std::optional<std::string> userLanguage();

    // The code for the first of the user's preferred languages.
    static std::string detectLanguage();

private:
    static bool startsInEnglish();
    static void loadBundle(const std::string& code);
};
