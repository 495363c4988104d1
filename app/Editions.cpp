/*
 * Keeps the editions' identifiers in one constant table and answers each look-up by scanning it
 * from the top for a row whose key field equals the given text. The look-ups differ only in the
 * field compared, the field returned and the fallback, which they hand to one shared template. The
 * Mach service name is composed from text instead.
 */
#include "app/Editions.hpp"

namespace {
// Tested in this order by every look-up.
constexpr std::array<Edition, 4> kEditions{{
    {"Tidvel", "korvan", "Tidvel", "com.korvan.Tidvel.Courier", "com.korvan.Tidvel.Warden"},
    {"Quandrill", "Darvick", "Quandrill", "com.Darvick.Quandrill.Courier", "com.Darvick.Quandrill.Warden"},
    {"Pelgrimond", "Morthwain", "Pelgrimond", "com.Morthwain.Pelgrimond.Courier",
     "com.Morthwain.Pelgrimond.Warden"},
    {"Ostravel", "korvan", "Ostravel", "com.korvan.Ostravel.Courier", "com.korvan.Ostravel.Warden"},
}};

template <class Key, class Value>
std::string lookUp(std::string_view key, Key keyOf, Value valueOf, std::string_view fallback) {
    for (const Edition& e : kEditions)
        if (keyOf(e) == key) return std::string(valueOf(e));
    return std::string(fallback);
}
} // namespace

const std::array<Edition, 4>& Editions::table() { return kEditions; }

std::string Editions::courierServiceName(std::string_view editionName) {
    return lookUp(
        editionName, [](const Edition& e) { return e.editionName; },
        [](const Edition& e) { return e.courierIdentifier; }, "");
}

std::string Editions::promptName(std::string_view courierIdentifier) {
    return lookUp(
        courierIdentifier, [](const Edition& e) { return e.courierIdentifier; },
        [](const Edition& e) { return e.promptName; }, "name");
}

std::string Editions::makerWord(std::string_view promptName) {
    return lookUp(
        promptName, [](const Edition& e) { return e.promptName; }, [](const Edition& e) { return e.makerWord; },
        "");
}

std::string Editions::wardenIdentifier(std::string_view courierIdentifier) {
    return lookUp(
        courierIdentifier, [](const Edition& e) { return e.courierIdentifier; },
        [](const Edition& e) { return e.wardenIdentifier; }, "");
}

// For each row of the table this equals its wardenIdentifier, so a change to one has to be made to
// the other. When the prompt name matches no row the maker word is empty, yet text is still
// returned.
std::string Editions::wardenMachServiceName(std::string_view promptName) {
    return "com." + makerWord(promptName) + "." + std::string(promptName) + ".Warden";
}
