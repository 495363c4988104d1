#include "platform/foundation/URL.hpp"

#include "platform/foundation/HexDigit.hpp"
#include "platform/foundation/ResourceReading.hpp"
#include "platform/foundation/URLResourceValues.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

bool keptInPath(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
    case '/':
        return true;
    default:
        return false;
    }
}

// Whether a path holds "%2F" (either case): an escaped separator.
bool encodesSeparator(std::string_view path) {
    for (std::size_t at = path.find('%'); at != std::string_view::npos; at = path.find('%', at + 1))
        if (at + 2 < path.size() && path[at + 1] == '2' && (path[at + 2] == 'F' || path[at + 2] == 'f'))
            return true;
    return false;
}

// A NUL decoded out of a path ends it for the system: "x%00y" would name "x".
bool encodesNul(std::string_view path) {
    for (std::size_t at = path.find('%'); at != std::string_view::npos; at = path.find('%', at + 1))
        if (at + 2 < path.size() && path[at + 1] == '0' && path[at + 2] == '0') return true;
    return false;
}

bool hasFileScheme(std::string_view s) {
    if (s.size() < 5) return false;
    static constexpr std::string_view scheme = "file:";
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

// Where the path part of a URL string starts and ends: after "scheme://authority" or "scheme:",
// up to a query or fragment.
std::string_view pathPart(std::string_view s) {
    std::size_t start = 0;
    std::size_t colon = s.find(':');
    bool hasScheme = colon != std::string_view::npos && colon > 0;
    for (std::size_t i = 0; hasScheme && i < colon; ++i) {
        char c = s[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) hasScheme = false;
    }
    if (hasScheme) {
        start = colon + 1;
        if (s.substr(start, 2) == "//") {
            std::size_t slash = s.find('/', start + 2);
            start = slash == std::string_view::npos ? s.size() : slash;
        }
    }
    // One pass over the characters: find_first_of looks each of them up in the set with a call.
    std::size_t end = start;
    while (end < s.size() && s[end] != '?' && s[end] != '#')
        ++end;
    return s.substr(start, end - start);
}

std::string absolutePath(std::string_view path) {
    if (!path.empty() && path.front() == '/') return std::string(path);
    std::string cwd;
    if (char* here = getcwd(nullptr, 0)) {
        cwd = here;
        free(here);
    }
    if (cwd.empty() || cwd.back() != '/') cwd.push_back('/');
    cwd.append(path);
    return cwd;
}

} // namespace

std::size_t URL::percentEncodedLength(std::string_view path) {
    std::size_t n = 0;
    for (unsigned char c : path)
        n += keptInPath(c) ? 1 : 3;
    return n;
}

void URL::appendPercentEncodedPath(std::string& out, std::string_view path) {
    for (unsigned char c : path) {
        if (keptInPath(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hexDigits[c >> 4]);
            out.push_back(hexDigits[c & 15]);
        }
    }
}

std::string URL::percentEncodePath(std::string_view path) {
    std::string out;
    out.reserve(path.size() + path.size() / 8);
    appendPercentEncodedPath(out, path);
    return out;
}

std::string URL::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexDigitValue(text[i + 1]);
            int lo = hexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

bool URL::wellFormed(std::string_view s) {
    if (s.empty()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c <= 0x20 || c >= 0x7f) return false;
        if (c == '%' && (i + 2 >= s.size() || hexDigitValue(s[i + 1]) < 0 || hexDigitValue(s[i + 2]) < 0))
            return false;
    }
    // A file URL's path names one item per component: a "/" decoded out of a name would split it
    // and make the URL name another item than the one it shows ("x%2Fy" is not "y" in "x").
    // A NUL would cut the path short, and the system would act on the folder it was cut back to.
    return !(hasFileScheme(s) && (encodesSeparator(pathPart(s)) || encodesNul(pathPart(s))));
}

std::optional<URL> URL::string(std::string_view s) {
    if (!wellFormed(s)) return std::nullopt;
    return URL(std::string(s));
}

URL URL::fileURLWithPath(std::string_view path, bool isDirectory) {
    // No path names no file: not the current folder, and not "/" for a folder.
    if (path.empty()) return URL("file://");
    std::string abs = absolutePath(path);
    while (abs.size() > 1 && abs.back() == '/')
        abs.pop_back();
    std::string s = "file://" + percentEncodePath(abs);
    if (isDirectory && s.back() != '/') s.push_back('/');
    return URL(std::move(s));
}

URL URL::fileURLWithPath(std::string_view path) {
    if (path.empty()) return fileURLWithPath(path, false);
    std::string abs = absolutePath(path);
    struct stat st {};
    bool isDir = ::stat(abs.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return fileURLWithPath(abs, isDir);
}

bool URL::isFileURL() const {
    return hasFileScheme(string_);
}

bool URL::hasDirectoryPath() const {
    std::string_view p = pathPart(string_);
    return !p.empty() && p.back() == '/';
}

std::string URL::path() const {
    std::string p = percentDecode(pathPart(string_));
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

std::string URL::lastPathComponent() const {
    // A last component without an escape is itself decoded: only it is copied, not the whole
    // path decoded for it (a walk asks this of every item it meets).
    std::string_view part = pathPart(string_);
    while (part.size() > 1 && part.back() == '/')
        part.remove_suffix(1);
    if (const std::size_t slash = part.rfind('/'); part.size() > 1 && slash != std::string_view::npos) {
        const std::string_view last = part.substr(slash + 1);
        if (last.find('%') == std::string_view::npos) return std::string(last);
    }
    std::string p = path();
    if (p.size() <= 1) return p;
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

URL URL::appendingPathComponent(std::string_view component, bool isDirectory) const {
    std::string s = string_;
    if (s.empty() || s.back() != '/') s.push_back('/');
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    while (!component.empty() && component.back() == '/')
        component.remove_suffix(1);
    s += percentEncodePath(component);
    if (isDirectory && s.back() != '/') s.push_back('/');
    return URL(std::move(s));
}

std::optional<URLResourceValues> URL::resourceValues(const std::vector<URLResourceKey>& keys,
                                                     std::error_code* error) const {
    if (!isFileURL()) {
        if (error) *error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    std::string p = path();
    URLResourceKeySet set(keys);
    resource_detail::EntryStat st;
    if (!resource_detail::statEntry(AT_FDCWD, p.c_str(), resource_detail::missingMask(set, st), st, error))
        return std::nullopt;
    URLResourceValues values = resource_detail::makeValues("", p, st, set);
    // A lone folder is looked into for the marks of a bundle that its name does not tell.
    if (values.isPackage == false && st.type == resource_detail::EntryType::directory)
        values.isPackage = resource_detail::holdsBundleMarks(AT_FDCWD, p);
    return values;
}
