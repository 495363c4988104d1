#pragma once
// The finders and the shredder stay on the folders they were given: a folder there that is the
// root of another mount (another volume, or a folder mounted a second time) is not walked, as the
// clean's removal never crosses one. Its files live elsewhere: walked here they would be listed a
// second time under other names, or taken for part of what the user picked. What is left out is
// told on the console.

#include "platform/foundation/DirectoryEnumerator.hpp"
#include "platform/foundation/URL.hpp"

#include <string>
#include <system_error>

class MountsLeftOut {
public:
    MountsLeftOut() = delete;

    // The walk option that keeps a walk out of such folders below its start.
    static constexpr DirectoryEnumerationOptions walkOption =
        DirectoryEnumerationOptions::skipsMountRootDescendants;

    // Whether the error a walk reported is a folder it left out as another mount.
    static bool isLeftOut(const std::error_code& error);
    // Whether a folder that the module would walk from is the root of another mount; told when it is.
    static bool leavesOut(const URL& folder, const std::string& module);
    // Tells that the module left out the folder, another mount.
    static void tell(const URL& folder, const std::string& module);
    // The error handler of a walk that only goes on: it tells each folder left out.
    static DirectoryEnumerator::ErrorHandler teller(std::string module);
};
