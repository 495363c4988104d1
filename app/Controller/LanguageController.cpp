/*
 * Turns the title of a clicked menu item into a language code, hands it to the language service
 * and posts the change notification.
 */
#include "app/Controller/LanguageController.hpp"

#include "app/AppModuleService.hpp"
#include "app/SwitchLanguageService.hpp"
#include "platform/appkit/MenuItem.hpp"
#include "platform/foundation/NotificationCenter.hpp"

void LanguageController::changeLanguageAction(QObject* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    if (!item) return;
    struct Choice {
        const char* title;
        const char* code;
    };
    static const Choice choices[] = {{"English", "en"}, {"Japanese", "ja"},
                                     {"French", "fr"},  {"Spanish", "es"},
                                     {"German", "de"},  {"Chinese(Traditional)", "zh-Hant"}};
    const std::string title = item->title();
    // Titles are compared exactly, so "French" gives "fr". A title outside the table leaves the
    // language alone, and the notification below still goes out.
    for (const auto& c : choices) {
        if (title == c.title) {
            SwitchLanguageService::setUserLanguage(c.code);
            break;
        }
    }
    NotificationCenter::defaultCenter().post(AppModuleService::fileName() + "changeLanguage", this);
}
