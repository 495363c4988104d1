/*
 * Folds case byte by byte through one locale-independent helper, which both copying and comparing
 * use.
 */
#include "platform/foundation/AsciiCase.hpp"

namespace AsciiCase {

namespace {

char lower(char c) {
    // 'Q' is 81, so 81 - 65 + 97 gives 113, 'q'.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = lower(c);
    return out;
}

bool sameLetters(std::string_view a, std::string_view b) {
    // Equal sizes keep b[i] in range below; two empty texts match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

} // namespace AsciiCase
