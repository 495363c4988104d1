#pragma once
// The kinds of segment a volume's disk-usage distribution is split into.

#include <string>

enum class FileTypeName {
    Apps,
    Music,
    Movie,
    Picture,
    Mail,
    IOS,
    iCloud,
    iTunes,
    Document,
    Other,
    Available,
    Calculating
};

// The display name of a kind ("iOS Backup" for IOS; the others as they are spelled).
std::string name(FileTypeName kind);
