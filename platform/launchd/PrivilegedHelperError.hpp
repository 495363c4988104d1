#pragma once
// A failure of the privileged-helper installation kit, with the kit's own codes.

#include <cstdint>
#include <optional>
#include <string>

struct PrivilegedHelperError {
    enum class Kind {
        bundledHelperNotFound,    // 1000: the tool is not in the application bundle
        bundledHelperNotSigned,   // 1001: the tool carries no embedded identity
        codeObjectFailed,         // 1002: its embedded identity cannot be read
        signingInformationFailed, // 1003: its identity is not that of the tool asked for
        blessFailed,              // 1010: installing or loading failed; carries the underlying error
        authorizationDenied,      // 1020
        authorizationCanceled,    // 1021
        interactionNotAllowed,    // 1022
        authorizationFailed,      // 1023: carries a status
    };

    Kind kind;
    std::string underlying;    // the underlying error's description (blessFailed)
    std::optional<int> status; // authorizationFailed

    std::int64_t code() const;
};
