/*
 * Maps a segment kind to the text that stands for it. The switch has no default, so a compiler
 * that warns about unhandled enumerators points here when a kind is added.
 */
#include "app/FileTypeName.hpp"

std::string name(FileTypeName kind) {
    switch (kind) {
    case FileTypeName::Apps:
        return "Apps";
    case FileTypeName::Music:
        return "Music";
    case FileTypeName::Movie:
        return "Movie";
    case FileTypeName::Picture:
        return "Picture";
    case FileTypeName::Mail:
        return "Mail";
    case FileTypeName::IOS:
        return "iOS Backup";
    case FileTypeName::iCloud:
        return "iCloud";
    case FileTypeName::iTunes:
        return "iTunes";
    case FileTypeName::Document:
        return "Document";
    case FileTypeName::Other:
        return "Other";
    case FileTypeName::Available:
        return "Available";
    case FileTypeName::Calculating:
        // Falls to the return below, which also answers for a value outside the enumeration.
        break;
    }
    return "Calculating";
}
