#pragma once
// The vocabulary of usage events: the event names and the titles that say which module, category
// or language a click concerned. Titles read the module table, so they are built on the main queue.

#include <cstdint>
#include <string>

class UsageEvent {
public:
    UsageEvent() = delete;

    static inline const std::string menuButton = "MenuButtonEvent";
    static inline const std::string scanButton = "ScanButtonEvent";
    static inline const std::string reviewButton = "RE-ViewButtonEvent";
    static inline const std::string rescanButton = "RE-ScanButtonEvent";
    static inline const std::string backButton = "BackButtonEvent";
    static inline const std::string cleanButton = "CleanButtonEvent";
    static inline const std::string categoryButton = "CategoryButtonEvent";
    static inline const std::string changePathButton = "ChangePathEvent";
    static inline const std::string languageButton = "LanguageEvent";
    static inline const std::string searchButton = "SearchEvent";

    static std::string getMenuButtonName(std::int64_t module);
    static std::string getScanButtonName(std::int64_t module);
    static std::string getReviewButtonName(std::int64_t module);
    static std::string getReScanButtonName(std::int64_t module);
    static std::string getBackButtonName(std::int64_t module);
    static std::string getCleanButtonName(std::int64_t module);
    // The category's own title; "None" when the module has no category list or has no category at
    // that position.
    static std::string getCategoryScanButtonName(std::int64_t module, std::int64_t cateIndex);
    static std::string getChangePathButtonName(std::int64_t module);
    static std::string getLanguageButtonName(const std::string& language);
    static std::string getSearchButtonName(std::int64_t module);
};
