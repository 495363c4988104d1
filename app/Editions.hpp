#pragma once
// The four editions built from this code base and the look-ups by which the three programs find
// one another's identifiers. Every look-up is exact and case-sensitive and has its own fall-back.

#include <array>
#include <string>
#include <string_view>

struct Edition {
    std::string_view editionName;
    std::string_view makerWord;
    std::string_view promptName;
    std::string_view courierIdentifier;
    std::string_view wardenIdentifier;
};

class Editions {
public:
    static const std::array<Edition, 4>& table();

    // Tidvel: Courier's service name for an edition name; "" when none matches.
    static std::string courierServiceName(std::string_view editionName);
    // Courier: the prompt name for Courier's bundle identifier; "name" when none matches.
    static std::string promptName(std::string_view courierIdentifier);
    // Courier: the maker word for a prompt name; "" when none matches.
    static std::string makerWord(std::string_view promptName);
    // Courier: Warden's identifier for Courier's bundle identifier; "" when none matches.
    static std::string wardenIdentifier(std::string_view courierIdentifier);
    // "com." + maker word + "." + prompt name + ".Warden", as Courier composes it.
    static std::string wardenMachServiceName(std::string_view promptName);
};
