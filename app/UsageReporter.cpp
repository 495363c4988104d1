/*
 * Gathers an event's attributes and hands them to the reporting kit on a background queue.
 */
#include "app/UsageReporter.hpp"

#include "app/System.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/reporting/ReportingKit.hpp"

// The fallback text stays when the version key is absent or its value gives no string.
std::map<std::string, std::string> UsageReporter::attributes(const std::string& title) {
    std::string version = "Get no version information";
    if (const PropertyList* value = Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString")) {
        if (auto text = value->stringValue()) version = *text;
    }
    return {{"model", System::model()}, {"version", version}, {"email", "None"}, {"title", title}};
}

void UsageReporter::logEvent(const std::string& withName, const std::string& title) {
    // The strings are captured by copy, since the caller's may be gone when the block runs.
    DispatchQueue::global().async(
        [withName, title] { ReportingKit::logCustomEvent(withName, attributes(title)); });
}
