#pragma once
// Letter case as the names of files, bundles and programs are compared without it: only the 26
// ASCII letters change, so a UTF-8 name keeps every other byte as it is.

#include <string>
#include <string_view>

namespace AsciiCase {

std::string lowered(std::string_view text);
// Whether the two texts are the same but for the case of their ASCII letters.
bool sameLetters(std::string_view a, std::string_view b);

} // namespace AsciiCase
