#pragma once
// Common base of the feature services and of the clean engine. It holds no state: what the
// services share are the two static helpers below, used by name from every derived class.

#include <cstdint>
#include <string>
#include <utility>

class Services {
public:
    Services() = default;
    virtual ~Services() = default;

    // A URL text (or a plain path) as a file-system path: every "file://" dropped, "%20" read as a
    // blank and the remaining escapes decoded as UTF-8; "" when the escapes do not decode.
    static std::string handleString(const std::string& path);

    // Selected bytes and item count of one module, read from the marks in the module table.
    // A fully ticked row counts once with its own size; of a mixed row only its ticked children
    // count. Runs on the main queue, where the table is written.
    static std::pair<std::int64_t, std::int64_t> calculateModuleSizeAndNumber(std::int64_t moduleIndex);
};
