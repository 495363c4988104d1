#pragma once
// Letter case as the names of files, bundles and programs are compared without it: only the 26
// ASCII letters change, so a UTF-8 name keeps every other byte as it is.

#include <string>
#include <string_view>

namespace AsciiCase {

std::string lowered(std::string_view text);

} // namespace AsciiCase
