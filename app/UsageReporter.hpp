#pragma once
// Posts one usage event with the machine's model, the application's version, the e-mail
// placeholder and the title, without making the caller wait.

#include <map>
#include <string>

class UsageReporter {
public:
    UsageReporter() = delete;

    // Returns at once; the attributes are gathered and the event handed to the reporting kit on the
    // default global queue. Safe from any thread.
    static void logEvent(const std::string& withName, const std::string& title);

    // The four attributes of an event with this title.
    static std::map<std::string, std::string> attributes(const std::string& title);
};
