#pragma once
// The edition's texts and web links, read from its setting table on every look-up: the table is
// small and asked only on user actions and when screens appear.

#include <map>
#include <string>

class SettingInfo {
public:
    SettingInfo() = delete;

    // Every entry of the table whose value is a text.
    static std::map<std::string, std::string> AllSettings();
    // The value under `key`; "" when the table lacks it, after one console line.
    static std::string valueOf(const std::string& key);
};
