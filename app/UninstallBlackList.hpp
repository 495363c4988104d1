#pragma once
// The names at the top of the applications folder that are never offered: the system's own
// applications, the "Utilities" folder and this product family's applications. Compared with an
// entry's whole last path component, exactly.

#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 40> uninstallBlackList{
    "Xcode.app",
    "iBook.app",
    "iMovie.app",
    "App Store.app",
    "iBooks.app",
    "Mail.app",
    "Photos.photoslibrary",
    "Messages.app",
    "Calendar.app",
    "FaceTime.app",
    "Notes.app",
    "Contacts.app",
    "System Preferences.app",
    "Font Book.app",
    "Dictionary.app",
    "Calculator.app",
    "Siri.app",
    "Automator.app",
    "Chess.app",
    "Photo Booth.app",
    "QuickTime Player.app",
    "Preview.app",
    "iTunes.app",
    "Safari.app",
    "Dashboard.app",
    "DVD Player.app",
    "Image Capture.app",
    "Launchpad.app",
    "Maps.app",
    "Mission Control.app",
    "Time Machine.app",
    "TextEdit.app",
    "Stickies.app",
    "Reminders.app",
    "Utilities",
    "Photos.app",
    "Game Center.app",
    "Quandrill.app",
    "Tidvel.app",
    "Vossmire.app",
};
