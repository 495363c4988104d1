#pragma once
// A folder laid out as a bundle: X.app/Contents/{Info.plist, MacOS/, Resources/}, an XPC service
// bundle, or a flat localisation bundle such as en.lproj that holds its string tables directly.

#include "platform/foundation/PropertyList.hpp"

#include <memory>
#include <optional>
#include <string>

class Bundle {
public:
    // The bundle of the running executable: the folder above Contents/MacOS/, or the
    // executable's own folder when it lies in no bundle.
    static const Bundle& main();
    // Tests point the main bundle at a bundle they built.
    static void setMain(const Bundle& bundle);
    // The bundle that an executable at this path belongs to, by the rule main() follows.
    static Bundle forExecutable(const std::string& executablePath);
    static std::optional<Bundle> atPath(const std::string& path);

    const std::string& bundlePath() const { return bundlePath_; }
    // Contents/Resources for a full bundle, the bundle folder itself for a flat one.
    std::string resourcePath() const;
    std::string executablePath() const;

    const PropertyList& infoDictionary() const { return info_; }
    std::optional<std::string> bundleIdentifier() const;
    const PropertyList* objectForInfoDictionaryKey(const std::string& key) const;

    // The path of resource "name.type" in the resource folder (or in its subfolder), if present.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type,
                                               const std::string& inDirectory = "") const;

    // The string for key from string table "table.strings" of this bundle (an XML property list
    // holding a dictionary of strings); the value given, or else the key, when the table or the key
    // is missing. Tables are read once per bundle; any thread may ask.
    std::string localizedString(const std::string& key, const std::string& value,
                                const std::string& table) const;

private:
    struct StringTables;

    std::string bundlePath_;
    std::string contentsPath_; // "" for a flat bundle
    std::string executablePath_;
    PropertyList info_;
    // Shared by copies of this bundle, which read the same files.
    std::shared_ptr<StringTables> tables_;
};
