#pragma once
// Byte counts as the file browser writes them: 1000-based units, "Zero KB", "1 byte",
// "N bytes" below 1000, then KB with no decimals, MB with one, GB and above with two, trailing
// zeros dropped, rounded half away from zero, the unit chosen after rounding (999,999 bytes is
// "1 MB"), with the locale's decimal separator.

#include <cstdint>
#include <string>

class ByteCountFormatter {
public:
    // Takes the decimal separator of the process's numeric locale.
    ByteCountFormatter();
    explicit ByteCountFormatter(std::string decimalSeparator)
        : decimalSeparator_(std::move(decimalSeparator)) {}

    std::string string(std::int64_t byteCount) const;

private:
    std::string decimalSeparator_;
};
