#pragma once
// The code identity of a running process: its executable and the bundle that executable belongs
// to. A process belongs to a bundle when the very file it runs (same device and inode, read
// through /proc/<pid>/exe while the pidfd shows the process alive) is the executable that the
// bundle's Info.plist names in Contents/MacOS.

#include "platform/security/AuditToken.hpp"
#include "platform/security/SecRequirement.hpp"

#include <chrono>
#include <optional>
#include <string>

class SecCode {
public:
    // Nothing when the process is gone or its executable cannot be read.
    static std::optional<SecCode> withAuditToken(const AuditToken& token);
    // The same, given up (nothing) when it takes longer than the limit, as when the client's files
    // lie on a file system that does not answer; the look-up then ends on a thread of its own.
    static std::optional<SecCode> withAuditToken(const AuditToken& token, std::chrono::milliseconds limit);

    const std::string& executablePath() const { return executablePath_; }
    // The identifier of the bundle that contains the running executable; nothing when it lies in
    // no bundle.
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }

    bool checkValidity(const SecRequirement& requirement) const;

private:
    std::string executablePath_;
    std::optional<std::string> bundleIdentifier_;
};
