#pragma once
// Byte counts as the file browser writes them: 1000-based units, "Zero KB", "1 byte",
// "N bytes" below 1000, then KB with no decimals, MB with one, GB and above with two, trailing
// zeros dropped, rounded half away from zero, the unit chosen after rounding (999,999 bytes is
// "1 MB"), with the locale's decimal separator and the words of the interface language.

#include <cstdint>
#include <functional>
#include <string>

class ByteCountFormatter {
public:
    // A word of the counts by its English text: "Zero KB", "byte", "bytes", "KB", "MB", "GB",
    // "TB", "PB", "EB". Without one the English texts are used.
    using Words = std::function<std::string(const std::string& english)>;

    // Takes the decimal separator of the process's numeric locale.
    ByteCountFormatter();
    explicit ByteCountFormatter(Words words);
    explicit ByteCountFormatter(std::string decimalSeparator, Words words = {})
        : decimalSeparator_(std::move(decimalSeparator)), words_(std::move(words)) {}
    // The separator asked for at each count, so that a formatter kept by a list follows a change
    // of language as its words do.
    using Separator = std::function<std::string()>;
    ByteCountFormatter(Separator decimalSeparator, Words words)
        : separator_(std::move(decimalSeparator)), words_(std::move(words)) {}

    std::string string(std::int64_t byteCount) const;

private:
    std::string word(const std::string& english) const { return words_ ? words_(english) : english; }

    std::string decimalSeparator_;
    Separator separator_;
    Words words_;
};
