/*
 * Reads small host files whole or up to a limit and turns their text into lines, integers, CPU
 * lists and sorted numeric folder entries. readInteger builds on readLine, which goes through read
 * to readPrefix. A file or folder that cannot be opened gives an empty optional, so callers can
 * tell it from a zero or an empty file. No state is kept between calls.
 */
#include "platform/host/HostFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

std::string HostFiles::at(const std::string& root, std::string_view hostPath) {
    std::string path = root;
    // Trailing slashes go because hostPath brings its own: "/fix/" with "/proc/stat" gives
    // "/fix/proc/stat", and a root of "/" becomes empty.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    path += hostPath;
    return path;
}

std::optional<std::string> HostFiles::read(const std::string& path) {
    return readPrefix(path, std::string::npos);
}

std::optional<std::string> HostFiles::readPrefix(const std::string& path, std::size_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string contents;
    char buffer[8192];
    while (contents.size() < limit) {
        // Asks for no more than is left of the limit. A short read just loops again, and end of
        // file is what ends an unlimited read.
        ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - contents.size()));
        if (n < 0) {
            // A signal can interrupt the call before any byte arrives; that is no failure, so the
            // read is repeated.
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return contents;
}

static std::string_view trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<std::string> HostFiles::readLine(const std::string& path) {
    auto contents = read(path);
    if (!contents) return std::nullopt;
    std::string_view view(*contents);
    view = view.substr(0, view.find('\n'));
    return std::string(trimmed(view));
}

std::optional<std::int64_t> HostFiles::parseInteger(std::string_view text) {
    text = trimmed(text);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text after the digits is accepted, so "123 kB" gives 123, but a value that does not fit 64
    // bits gives nothing.
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> HostFiles::readInteger(const std::string& path) {
    auto line = readLine(path);
    if (!line) return std::nullopt;
    return parseInteger(*line);
}

std::optional<std::vector<int>> HostFiles::parseCPUList(std::string_view text) {
    text = trimmed(text);
    std::vector<int> cpus;
    while (!text.empty()) {
        std::string_view item = text.substr(0, text.find(','));
        // The extra 1 drops the comma; min keeps the last item, which has none, within bounds.
        text.remove_prefix(std::min(text.size(), item.size() + 1));
        std::size_t dash = item.find('-');
        auto first = parseInteger(item.substr(0, dash));
        auto last = dash == std::string_view::npos ? first : parseInteger(item.substr(dash + 1));
        // Checked before the range is expanded: "0-3,8" gives 0, 1, 2, 3, 8, while "3-1" or a
        // number above 1048576 rejects the whole list.
        if (!first || !last || *first < 0 || *last < *first || *last > 1 << 20) return std::nullopt;
        for (auto cpu = *first; cpu <= *last; ++cpu)
            cpus.push_back(static_cast<int>(cpu));
    }
    return cpus;
}

std::optional<std::vector<std::int64_t>> HostFiles::numericEntries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::int64_t> entries;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (auto value = parseInteger(name)) entries.push_back(*value);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());
    return entries;
}
