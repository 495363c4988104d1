// Warden, the privileged helper tool: started on demand by launchd, which hands it the socket of
// its Mach service, and ended by its idle timer.

#include "Warden/Helper.hpp"
#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/FolderDescriptor.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

int main() {
    // Each connection and each walk takes descriptors: the soft limit alone would leave root's own
    // requests refused while users' deletes run.
    FileDescriptor::raiseOpenLimit();
    // Test seam: the launchd stand-in's environment may hold every removal a while after the look
    // at its item, so that a test's swap of names lands between the two.
    if (const char* s = std::getenv("TIDVEL_WARDEN_CHECK_PAUSE_MS")) {
        const long ms = std::atol(s);
        if (ms > 0 && ms <= 1000)
            FolderDescriptor::setCheckedHook(
                [ms](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    }
    helper = std::make_shared<Helper>();
    helper->run();
}
