#pragma once
// The words an open panel says of its own accord, which the Mac gives in the interface language:
// its buttons, its places, its way up and why it refuses a pick ("%@" stands for the path). The
// panel says them in English unless the application looks them up in its string tables.

#include <string>

struct OpenPanelWords {
    std::string open = "Open";
    std::string cancel = "Cancel";
    std::string ok = "OK";
    std::string enclosingFolder = "Enclosing Folder";
    std::string desktop = "Desktop";
    std::string documents = "Documents";
    std::string downloads = "Downloads";
    std::string pictures = "Pictures";
    std::string applications = "Applications";
    std::string isALink = "%@ is a link, and links are not followed here.";
    std::string notFound = "%@ can't be found.";
    std::string notAPath = "%@ is neither a path nor a file:// address.";
};
