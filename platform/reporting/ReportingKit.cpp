/*
 * Ties the crash handler and the usage log to one folder and starts and stops them together.
 * gMutex guards the log pointer and the folder name, while CrashHandler is called outside it.
 */
#include "platform/reporting/ReportingKit.hpp"

#include "platform/reporting/CrashHandler.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

std::mutex gMutex;
std::shared_ptr<UsageLog> gLog;
std::string gFolder;

} // namespace

bool ReportingKit::start(const std::string& folder, const std::vector<Module>& modules) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) return false;
    // Starting without the crash module also removes handlers left by an earlier start.
    const bool crashes = std::find(modules.begin(), modules.end(), Module::CrashReporter) != modules.end();
    if (crashes) {
        if (!CrashHandler::install(folder)) return false;
    } else {
        CrashHandler::uninstall();
    }
    std::lock_guard lock(gMutex);
    gFolder = folder;
    gLog = std::make_shared<UsageLog>((std::filesystem::path(folder) / eventsFileName).string());
    return true;
}

void ReportingKit::logCustomEvent(const std::string& name, const Attributes& attributes) {
    std::shared_ptr<UsageLog> log;
    {
        // The pointer is copied under the lock and used after it, so a slow append holds up nobody
        // and a concurrent stop() cannot destroy the log in use.
        std::lock_guard lock(gMutex);
        log = gLog;
    }
    if (log) log->append(name, attributes);
}

bool ReportingKit::isStarted() {
    std::lock_guard lock(gMutex);
    return gLog != nullptr;
}

std::string ReportingKit::folder() {
    std::lock_guard lock(gMutex);
    return gFolder;
}

void ReportingKit::stop() {
    CrashHandler::uninstall();
    std::lock_guard lock(gMutex);
    gLog.reset();
    gFolder.clear();
}
