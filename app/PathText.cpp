/*
 * Shortens text by UTF-16 units while cutting UTF-8 bytes: the string is split into characters
 * that carry both their byte offset and their unit count, then characters are taken from each end
 * while they fit.
 */
#include "app/PathText.hpp"

#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/URL.hpp"

#include <vector>

namespace {

struct Character {
    std::size_t offset;
    std::size_t units; // UTF-16 units: 2 beyond the basic plane
};

// A byte that starts no valid UTF-8 sequence stands as a character of its own.
std::vector<Character> characters(const std::string& s) {
    std::vector<Character> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut short by the end of the text counts as one byte, which also keeps the
        // reads below in bounds.
        if (i + len > s.size()) len = 1;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) len = 1;
        out.push_back({i, len == 4 ? 2u : 1u});
        i += len;
    }
    return out;
}

} // namespace

std::string PathText::cutInTheMiddle(const std::string& text, std::size_t units) {
    const std::vector<Character> chars = characters(text);
    std::size_t total = 0;
    for (const Character& c : chars)
        total += c.units;
    if (total <= units) return text;
    if (units == 0) return "";
    const std::string ellipsis = "…";
    // The ellipsis takes one unit; the start gets the larger half of the rest.
    const std::size_t rest = units - 1;
    std::size_t headUnits = 0, head = 0;
    // Ten letters a to j cut to 6 units leave 5 beside the ellipsis: 3 go to the start and 2 to
    // the end, giving abc…ij.
    while (head < chars.size() && headUnits + chars[head].units <= (rest + 1) / 2)
        headUnits += chars[head++].units;
    std::size_t tailUnits = 0, tail = chars.size();
    // Whatever the start could not use, as when a two-unit character did not fit, falls to the
    // end.
    while (tail > head && tailUnits + chars[tail - 1].units <= rest - headUnits)
        tailUnits += chars[--tail].units;
    const std::size_t headEnd = head < chars.size() ? chars[head].offset : text.size();
    const std::size_t tailStart = tail < chars.size() ? chars[tail].offset : text.size();
    return text.substr(0, headEnd) + ellipsis + text.substr(tailStart);
}

std::string PathText::shown(const std::string& pathOrURL, std::size_t units) {
    std::string path = pathOrURL;
    // A file URL that does not parse keeps its text as passed in.
    if (pathOrURL.rfind("file://", 0) == 0)
        if (std::optional<URL> url = URL::string(pathOrURL)) path = url->path();
    return cutInTheMiddle(HostPaths::unresolve(path), units);
}
