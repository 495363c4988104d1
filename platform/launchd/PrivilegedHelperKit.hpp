#pragma once
// The privileged-helper installation kit. It checks the tool inside the application bundle
// (present, carrying its identity, that identity the one asked for), gets administrator rights
// (none needed when already root; otherwise pkexec runs the kit's installer, which trusts nothing
// it is given and checks again), installs the tool root-owned into the privileged-tools folder and
// its job description into the launch-daemons folder, records the requesting user as one the tool
// serves (see AdmittedUsers), and has launchd load it. It skips all of that when the installed
// tool is identical to the bundled one, its job is loaded and it serves the requesting user.
//
// Test seam: TIDVEL_TEST_AUTHORIZATION stands for the user's answer to the administrator prompt
// ("cancel", "deny", "no-interaction" or "fail"), so tests can refuse the authorisation.

#include "platform/launchd/PrivilegedHelperError.hpp"

#include <optional>
#include <string>
#include <sys/types.h>

class PrivilegedHelperKit {
public:
    // Blocks until the installation has ended. Nothing on success.
    static std::optional<PrivilegedHelperError> install(const std::string& identifier,
                                                        const std::optional<std::string>& prompt);
    // CFBundleVersion of the tool inside the application bundle.
    static std::optional<std::string> bundledVersion(const std::string& identifier);
    // Where the tool lies inside the application bundle.
    static std::string bundledHelperPath(const std::string& identifier);
    // The application bundle the running program belongs to: for an XPC service inside an
    // application, that application.
    static std::string applicationBundlePath();

    // The root side of an installation, shared by the kit (when already root) and the installer.
    // requestingUser joins the users the tool serves.
    static std::optional<PrivilegedHelperError>
    installAsRoot(const std::string& toolPath, const std::string& identifier, uid_t requestingUser);
    // The tool's checks (1000 to 1003); nothing when the tool is the one asked for.
    static std::optional<PrivilegedHelperError> checkTool(const std::string& toolPath,
                                                          const std::string& identifier);
};

// The kit's client class: a client names the tool it installs, and calls the kit through its
// class so that the kit reads that name.
template <class Client> class PrivilegedHelperClient {
public:
    static std::optional<PrivilegedHelperError> installWithPrompt(const std::optional<std::string>& prompt) {
        return PrivilegedHelperKit::install(Client::helperToolIdentifier(), prompt);
    }
    static std::optional<std::string> bundledHelperVersion() {
        return PrivilegedHelperKit::bundledVersion(Client::helperToolIdentifier());
    }
    static std::string bundledHelperLocation() {
        return PrivilegedHelperKit::bundledHelperPath(Client::helperToolIdentifier());
    }
    static std::int64_t errorCode(const PrivilegedHelperError& error) { return error.code(); }
};
