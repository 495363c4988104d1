#pragma once
// The crash-reporting and usage kit the application starts at launch. It is local only: custom
// events are appended to "usage-events.jsonl" and crash reports written beside it, in the folder
// given to start(). Nothing is sent anywhere.

#include "platform/reporting/UsageLog.hpp"

#include <string>
#include <vector>

class ReportingKit {
public:
    enum class Module { CrashReporter };
    using Attributes = UsageLog::Attributes;

    static constexpr const char* eventsFileName = "usage-events.jsonl";

    // Makes the folder and starts the given modules. A second start moves the kit to the new folder.
    // Returns false when the folder cannot be made; the kit then stays stopped.
    static bool start(const std::string& folder,
                      const std::vector<Module>& modules = {Module::CrashReporter});
    // Hands the kit one custom event. Safe from any thread. Events given before start() are
    // dropped, as the kit has nowhere to keep them.
    static void logCustomEvent(const std::string& name, const Attributes& attributes);

    static bool isStarted();
    // The folder given to start(), or "" while stopped.
    static std::string folder();
    // Stops the kit and puts back the signal handlers (tests start it afresh per case).
    static void stop();
};
