/*
 * Chooses the interface language, keeps its code in the user defaults and loads the matching
 * .lproj folder as the current bundle. At the start a stored code wins over the system's preferred
 * languages, except in the two editions that start in English. A later change stores the new code
 * first and then replaces the bundle.
 */
#include "app/SwitchLanguageService.hpp"

#include "app/AppModuleService.hpp"
#include "app/LogUtil.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/UserDefaults.hpp"

std::optional<Bundle> SwitchLanguageService::getBundle() {
    return bundle;
}

std::optional<std::string> SwitchLanguageService::userLanguage() {
    return UserDefaults::standard().string(LocalLanguageKey);
}

// Only the first preferred language counts, and it is matched by its beginning: "fr-CA" gives
// "fr", "zh-Hans" gives "zh-Hant", and "it-IT" or an empty list gives "en".
std::string SwitchLanguageService::detectLanguage() {
    const std::vector<std::string> preferred = Locale::preferredLanguages();
    const std::string first = preferred.empty() ? "en" : preferred.front();
    struct Prefix {
        const char* prefix;
        const char* code;
    };
    static const Prefix prefixes[] = {{"en", "en"}, {"ja", "ja"}, {"es", "es"},
                                      {"fr", "fr"}, {"de", "de"}, {"zh", "zh-Hant"}};
    for (const auto& p : prefixes) {
        if (first.rfind(p.prefix, 0) == 0) return p.code;
    }
    return "en";
}

// A detected code is returned without being stored, so it can follow the system's setting until a
// code is saved.
std::string SwitchLanguageService::getCurrentLanguage() {
    if (auto stored = userLanguage()) return *stored;
    return detectLanguage();
}

bool SwitchLanguageService::startsInEnglish() {
    const std::string& edition = AppModuleService::fileName();
    return edition == "Ostravel" || edition == "Pelgrimond";
}

void SwitchLanguageService::loadBundle(const std::string& code) {
    const std::optional<std::string> path = Bundle::main().pathForResource(code, "lproj");
    bundle = path ? Bundle::atPath(*path) : std::nullopt;
    // Without a folder every text shows its key, which is the English text.
    if (!bundle) LogUtil::log("no localisation folder " + code + ".lproj in the bundle");
}

void SwitchLanguageService::initUserLanguage() {
    UserDefaults& defaults = UserDefaults::standard();
    std::optional<std::string> code = defaults.string(LocalLanguageKey);
    if (!code) {
        code = startsInEnglish() ? "en" : detectLanguage();
        defaults.set(PropertyList(*code), LocalLanguageKey);
        defaults.synchronize();
    }
    // In the editions that start in English this load ignores the stored code.
    loadBundle(startsInEnglish() ? "en" : *code);
}

void SwitchLanguageService::setUserLanguage(const std::string& language) {
    UserDefaults& defaults = UserDefaults::standard();
    // With nothing stored the comparison is false, so a first choice is saved and loaded;
    // repeating the stored code leaves the bundle untouched.
    if (defaults.string(LocalLanguageKey) == language) return;
    defaults.set(PropertyList(language), LocalLanguageKey);
    defaults.synchronize();
    loadBundle(language);
}
