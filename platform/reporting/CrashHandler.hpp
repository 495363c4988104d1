#pragma once
// The crash half of the reporting kit: on a fatal signal it writes a report (signal, address,
// backtrace) into a folder and lets the process die as it would have. The report stays on disk;
// nothing is sent anywhere.

#include <string>

class CrashHandler {
public:
    // Installs the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. Reports go to
    // "<folder>/crash-<seconds>-<pid>.log". Calling it again moves later reports to the new folder.
    // Returns false when the folder cannot be made.
    static bool install(const std::string& folder);
    // Puts back the handlers that were there before install().
    static void uninstall();
    static bool isInstalled();
};
