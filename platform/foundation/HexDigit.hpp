#pragma once
// Reading hexadecimal escapes ("%2F", "\x2f"): the value of one digit, in either case.

// 0 to 15 for a hexadecimal digit, -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
