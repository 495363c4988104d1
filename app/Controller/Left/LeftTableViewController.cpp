#include "app/Controller/Left/LeftTableViewController.hpp"

std::string LeftTableViewController::localizedString(const std::string& key) {
    if (!languageBundle) return key;
    return languageBundle->localizedString(key, "", "English");
}
