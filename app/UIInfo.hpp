#pragma once
// The theme table: colours and fonts of the whole interface by key, read from the bundle's
// "<edition>UI.plist". A look-up always sees the file as it is at that moment; the parsed table is
// kept and read again only when the file's identity, size or modification time changes, so drawing
// a cell parses nothing.

#include "app/MyUI.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/foundation/PropertyList.hpp"

#include <map>
#include <memory>
#include <string>

class UIInfo {
public:
    UIInfo() = delete;

    // The whole table as the file holds it now.
    static std::map<std::string, MyUI> AllUIs();
    // A copy of the key's record. A key missing from the table (or a missing theme file) gives
    // the record's defaults and a console line.
    static MyUI nsMyUI(const std::string& key);
    // The record's text colour: red, green and blue over 255, the opacity unchanged.
    static Color nsColor(const std::string& key);
    // The record's font, by name and size; the weight plays no part.
    static Font nsFont(const std::string& key);
    static Color nsFontColor(const std::string& key);

    // The table of a theme file's root: which entries a record reads depends on the words
    // "color", "font" and "button" in its key.
    static std::map<std::string, MyUI> tableFrom(const PropertyList& root);

private:
    static std::shared_ptr<const std::map<std::string, MyUI>> currentTable();
};
