/*
 * Turns a signed byte count into short text by trying each unit from KB upwards until the rounded
 * amount stays below 1000. The arithmetic is all in integers, so no floating-point error affects
 * the rounding.
 */
#include "platform/foundation/ByteCountFormatter.hpp"

#include <langinfo.h>

namespace {

struct Unit {
    const char* name;
    int decimals;
};

constexpr Unit units[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}};

} // namespace

ByteCountFormatter::ByteCountFormatter() : ByteCountFormatter(Words{}) {}

ByteCountFormatter::ByteCountFormatter(Words words) : words_(std::move(words)) {
    const char* radix = nl_langinfo(RADIXCHAR);
    decimalSeparator_ = radix && *radix ? radix : ".";
}

std::string ByteCountFormatter::string(std::int64_t byteCount) const {
    if (byteCount == 0) return word("Zero KB");
    std::string sign = byteCount < 0 ? "-" : "";
    // Adding 1 before negating keeps the lowest 64-bit value from overflowing. The 128-bit type
    // leaves room for the scaling below.
    unsigned __int128 bytes = byteCount < 0 ? static_cast<unsigned __int128>(-(byteCount + 1)) + 1
                                            : static_cast<unsigned __int128>(byteCount);
    if (bytes == 1) return sign + "1 " + word("byte");
    if (bytes < 1000) return sign + std::to_string(static_cast<unsigned>(bytes)) + " " + word("bytes");

    unsigned __int128 divisor = 1000;
    for (std::size_t u = 0; u < std::size(units); ++u, divisor *= 1000) {
        unsigned __int128 scale = 1;
        for (int i = 0; i < units[u].decimals; ++i)
            scale *= 10;
        // Rounded half away from zero, in units of 1/scale of the unit.
        unsigned __int128 scaled = (bytes * scale * 2 + divisor) / (divisor * 2);
        // 999,999 bytes rounds to 1000 KB, so the loop goes on to MB, where it gives 10 tenths, "1
        // MB". The last unit is accepted whatever its size.
        if (scaled >= 1000 * scale && u + 1 < std::size(units)) continue;
        auto whole = static_cast<unsigned long long>(scaled / scale);
        auto fraction = static_cast<unsigned long long>(scaled % scale);
        std::string text = sign + std::to_string(whole);
        if (fraction != 0) {
            std::string digits = std::to_string(fraction);
            // Restores leading zeros lost in the number: 1,050,000,000 bytes is 105 hundredths of
            // a GB, so fraction 5 becomes "05" and the text "1.05 GB".
            digits.insert(0, static_cast<std::size_t>(units[u].decimals) - digits.size(), '0');
            while (!digits.empty() && digits.back() == '0')
                digits.pop_back();
            text += (separator_ ? separator_() : decimalSeparator_) + digits;
        }
        return text + " " + word(units[u].name);
    }
    return sign + "0 " + word("bytes");
}
