/*
 * Reads the text entries of a property list in the app bundle into a map and looks single keys up
 * in it. The list is found and read afresh on each call, so nothing is cached here. A list that
 * cannot be found or is no dictionary gives an empty map, which the look-up then treats like a
 * missing key.
 */
#include "app/SettingInfo.hpp"

#include "app/AppModuleService.hpp"
#include "app/LogUtil.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"

#include <optional>

std::map<std::string, std::string> SettingInfo::AllSettings() {
    std::map<std::string, std::string> settings;
    const std::string name = AppModuleService::fileName() + "Setting";
    std::optional<std::string> path = Bundle::main().pathForResource(name, "plist");
    if (!path) {
        LogUtil::log("The setting table " + name + ".plist is missing from the bundle");
        return settings;
    }
    std::optional<PropertyList> root = PropertyList::read(*path);
    const PropertyList::Dictionary* dict = root ? root->dictionaryValue() : nullptr;
    if (!dict) {
        LogUtil::log("The setting table " + name + ".plist is not a dictionary");
        return settings;
    }
    for (const auto& [key, value] : *dict) {
        if (std::optional<std::string> text = value.stringValue()) settings.emplace(key, *text);
    }
    return settings;
}

std::string SettingInfo::valueOf(const std::string& key) {
    std::map<std::string, std::string> settings = AllSettings();
    auto it = settings.find(key);
    // An entry stored as an empty text is found and returned as it is, without the console line.
    if (it == settings.end()) {
        LogUtil::log("The setting table has no text under " + key);
        return "";
    }
    return it->second;
}
