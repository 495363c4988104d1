/*
 * Recognises folders that are other mounts, either before a walk starts or from the error a walk
 * reports, and logs each one under the module's name.
 */
#include "app/MountsLeftOut.hpp"

#include "app/LogUtil.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"

#include <utility>

bool MountsLeftOut::isLeftOut(const std::error_code& error) {
    return error == std::errc::cross_device_link;
}

bool MountsLeftOut::leavesOut(const URL& folder, const std::string& module) {
    if (!FileManager::defaultManager().isMountRoot(folder.path())) return false;
    tell(folder, module);
    return true;
}

void MountsLeftOut::tell(const URL& folder, const std::string& module) {
    LogUtil::log(module + " left out " + HostPaths::unresolve(folder.path()) +
                 ": it is another mount (a volume, or a folder or a file mounted a second time)");
}

DirectoryEnumerator::ErrorHandler MountsLeftOut::teller(std::string module) {
    return [module = std::move(module)](const URL& folder, const std::error_code& error) {
        if (isLeftOut(error)) tell(folder, module);
        // True lets the walk go on after any error; one that is not about a mount passes without a
        // line in the log.
        return true;
    };
}
