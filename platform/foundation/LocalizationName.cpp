/*
 * Works out, from text and two constant tables alone, which ".lproj" folder names may hold a given
 * language, most specific first. folders() turns an English name into its code, splits the
 * identifier into language, script and region, fills in the missing Chinese parts, and adds each
 * spelling once to the list. The last entry comes from the reverse lookup, from code to English
 * name. No disk is read and no state is kept between calls, so the order of the result is the
 * order in which a caller should try it.
 */
#include "platform/foundation/LocalizationName.hpp"
#include "platform/foundation/AsciiCase.hpp"

#include <algorithm>
#include <cctype>

namespace {

// Both views point at string literals, so they stay valid for the whole run. Lookups go from the
// front and take the first match, so where two names share a code the earlier row gives the
// reverse answer: "be" yields "Belarusian" and "fa" yields "Farsi", while "Byelorussian" and
// "Persian" still lead to their codes.
struct Named {
    std::string_view name;
    std::string_view code;
};

// The English names bundles have used for their languages, and the codes they stand for.
constexpr Named englishNames[] = {
    {"Afrikaans", "af"}, {"Albanian", "sq"},   {"Amharic", "am"},      {"Arabic", "ar"},
    {"Armenian", "hy"},  {"Assamese", "as"},   {"Aymara", "ay"},       {"Azerbaijani", "az"},
    {"Basque", "eu"},    {"Belarusian", "be"}, {"Byelorussian", "be"}, {"Bengali", "bn"},
    {"Breton", "br"},    {"Bulgarian", "bg"},  {"Burmese", "my"},      {"Catalan", "ca"},
    {"Chinese", "zh"},   {"Croatian", "hr"},   {"Czech", "cs"},        {"Danish", "da"},
    {"Dutch", "nl"},     {"Dzongkha", "dz"},   {"English", "en"},      {"Esperanto", "eo"},
    {"Estonian", "et"},  {"Faroese", "fo"},    {"Farsi", "fa"},        {"Persian", "fa"},
    {"Finnish", "fi"},   {"French", "fr"},     {"Galician", "gl"},     {"Georgian", "ka"},
    {"German", "de"},    {"Greek", "el"},      {"Greenlandic", "kl"},  {"Guarani", "gn"},
    {"Gujarati", "gu"},  {"Hebrew", "he"},     {"Hindi", "hi"},        {"Hungarian", "hu"},
    {"Icelandic", "is"}, {"Indonesian", "id"}, {"Inuktitut", "iu"},    {"Irish", "ga"},
    {"Italian", "it"},   {"Japanese", "ja"},   {"Javanese", "jv"},     {"Kannada", "kn"},
    {"Kashmiri", "ks"},  {"Kazakh", "kk"},     {"Khmer", "km"},        {"Kinyarwanda", "rw"},
    {"Kirghiz", "ky"},   {"Korean", "ko"},     {"Kurdish", "ku"},      {"Lao", "lo"},
    {"Latin", "la"},     {"Latvian", "lv"},    {"Lithuanian", "lt"},   {"Macedonian", "mk"},
    {"Malagasy", "mg"},  {"Malay", "ms"},      {"Malayalam", "ml"},    {"Maltese", "mt"},
    {"Manx", "gv"},      {"Marathi", "mr"},    {"Mongolian", "mn"},    {"Nepali", "ne"},
    {"Norwegian", "nb"}, {"Nyanja", "ny"},     {"Oriya", "or"},        {"Oromo", "om"},
    {"Pashto", "ps"},    {"Polish", "pl"},     {"Portuguese", "pt"},   {"Punjabi", "pa"},
    {"Quechua", "qu"},   {"Romanian", "ro"},   {"Rundi", "rn"},        {"Russian", "ru"},
    {"Sanskrit", "sa"},  {"Scottish", "gd"},   {"Serbian", "sr"},      {"Sindhi", "sd"},
    {"Sinhalese", "si"}, {"Slovak", "sk"},     {"Slovenian", "sl"},    {"Somali", "so"},
    {"Spanish", "es"},   {"Sundanese", "su"},  {"Swahili", "sw"},      {"Swedish", "sv"},
    {"Tagalog", "tl"},   {"Tajiki", "tg"},     {"Tamil", "ta"},        {"Tatar", "tt"},
    {"Telugu", "te"},    {"Thai", "th"},       {"Tibetan", "bo"},      {"Tigrinya", "ti"},
    {"Tongan", "to"},    {"Turkish", "tr"},    {"Turkmen", "tk"},      {"Uighur", "ug"},
    {"Ukrainian", "uk"}, {"Urdu", "ur"},       {"Uzbek", "uz"},        {"Vietnamese", "vi"},
    {"Welsh", "cy"},
};

// The regions whose folders the bundle loader reads for a Chinese script, and the script each
// region's name stands for when it names none: the loader falls back both ways.
struct ChineseRegion {
    std::string_view region;
    std::string_view script;
};
// Row order decides folder order: "zh-Hans" tries CN before SG, "zh-Hant" tries TW, then HK, then
// MO.
constexpr ChineseRegion chineseRegions[] = {
    {"CN", "Hans"}, {"SG", "Hans"}, {"TW", "Hant"}, {"HK", "Hant"}, {"MO", "Hant"}};

// An unlisted or empty region gives an empty view, which folders() takes as "no script known".
std::string_view chineseScriptOf(std::string_view region) {
    for (const ChineseRegion& r : chineseRegions)
        if (r.region == region) return r.script;
    return {};
}

// Empty text fails, though std::all_of alone would pass it. The cast to unsigned char is needed
// because the <cctype> tests are undefined for negative values, which bytes above 0x7f can be.
bool allOf(std::string_view text, int (*test)(int)) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

// Digits pass through unchanged, so a region such as "419" can go through the same call as "de".
std::string cased(std::string_view text, int (*to)(int)) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(to(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::optional<std::string> LocalizationName::codeOfEnglishName(std::string_view name) {
    for (const Named& n : englishNames)
        if (AsciiCase::sameLetters(n.name, name)) return std::string(n.code);
    return std::nullopt;
}

std::optional<std::string> LocalizationName::englishNameOf(std::string_view code) {
    // The code is compared exactly, so it must be in lower case; folders() passes its lowered
    // language.
    for (const Named& n : englishNames)
        if (n.code == code) return std::string(n.name);
    return std::nullopt;
}

std::vector<std::string> LocalizationName::folders(std::string_view name) {
    std::vector<std::string> out;
    if (name.empty()) return out;
    auto add = [&out](const std::string& base) {
        // A repeated folder keeps its first, more preferred place and the later one is dropped.
        std::string folder = base + ".lproj";
        if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(std::move(folder));
    };
    // The name as given goes in before any parsing, so a name that is no language code still gets
    // its own folder: "Base" yields just "Base.lproj".
    add(std::string(name));
    const std::optional<std::string> named = codeOfEnglishName(name);
    // The parts below are views into this string, so it has to stay alive and unchanged until the
    // end of the function.
    const std::string identifier = named.value_or(std::string(name));

    // The language, then a script of four letters, then a region of two letters or three digits.
    std::vector<std::string_view> parts;
    // At least one part is pushed, even without a separator, so parts[0] exists below.
    // "zh-Hans_CN" splits into "zh", "Hans" and "CN"; two separators in a row leave an empty part,
    // which matches neither script nor region.
    for (std::size_t start = 0;;) {
        const std::size_t end = identifier.find_first_of("-_", start);
        parts.push_back(
            std::string_view(identifier).substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (!allOf(parts[0], std::isalpha) || parts[0].size() < 2 || parts[0].size() > 3) return out;
    const std::string language = cased(parts[0], std::tolower);
    std::string script, region;
    std::size_t next = 1;
    // The index moves on only when a script was found, so the region is looked for in second place
    // in "zh_TW" and in third in "zh_Hant_TW".
    if (next < parts.size() && parts[next].size() == 4 && allOf(parts[next], std::isalpha)) {
        // Brought to the table's spelling ("HANS" to "Hans"), since the script is compared exactly
        // with the rows further down.
        script = cased(parts[next].substr(0, 1), std::toupper) + cased(parts[next].substr(1), std::tolower);
        ++next;
    }
    // Parts after the region are not read: "en_US_POSIX" goes on as "en" and "US", and its full
    // form is kept by the first entry alone.
    if (next < parts.size() && ((parts[next].size() == 2 && allOf(parts[next], std::isalpha)) ||
                                (parts[next].size() == 3 && allOf(parts[next], std::isdigit))))
        region = cased(parts[next], std::toupper);
    // A script alone reads the folders of its regions ("zh-Hans" finds "zh_CN.lproj").
    std::vector<std::string> regions;
    if (!region.empty()) regions.push_back(region);
    // Must come before the next step, which compares scripts. For plain "zh" the script stays
    // empty, matches no row, and no region is added.
    if (language == "zh" && script.empty()) script = std::string(chineseScriptOf(region));
    if (language == "zh" && region.empty())
        for (const ChineseRegion& r : chineseRegions)
            if (r.script == script) regions.emplace_back(r.region);

    // The hyphen forms all come before the underscore forms. "zh_TW" gives zh_TW, zh-Hant-TW,
    // zh-TW, zh-Hant, zh_Hant_TW, zh_Hant, zh and Chinese; the second zh_TW is dropped as a
    // repeat.
    for (const char* joint : {"-", "_"}) {
        if (!script.empty() && !region.empty()) add(language + joint + script + joint + region);
        for (const std::string& r : regions)
            add(language + joint + r);
        if (!script.empty()) add(language + joint + script);
    }
    add(language);
    // For "German" the list is "German.lproj", then "de.lproj", as this last entry repeats the
    // first.
    if (const auto english = englishNameOf(language)) add(*english);
    return out;
}
