/*
 * Reads processes from /proc and works out what program each one runs. Listing and looking up by
 * id share programOf(), which gathers owner, path and command; nameOf() then turns such a record
 * into a display name without reading the host again. Processes can end between two reads, so a
 * vanished folder or link leaves out that entry and is not treated as an error.
 */
#include "platform/host/ProcessPrograms.hpp"

#include "platform/host/HostFiles.hpp"

#include <climits>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The target of a link of a process's folder (exe, fd/N): the kernel marks a file removed or
// replaced since it was opened (a program's update) with " (deleted)", but the process still has
// what lay at that path.
std::string linkTarget(const std::string& link) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    // readlink adds no ending 0 byte and cuts long targets silently. A result that fills the whole
    // buffer may therefore be cut, and is dropped like a failed read.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return "";
    std::string target(buffer, static_cast<std::size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted)) target.resize(target.size() - deleted.size());
    return target;
}

// The command line's first word: the arguments are separated by NUL bytes.
std::string firstArgument(const std::string& cmdline) {
    const std::optional<std::string> line = HostFiles::readPrefix(cmdline, PATH_MAX);
    if (!line) return "";
    // With no NUL in the text, find() gives npos and substr() keeps all of it.
    return line->substr(0, line->find('\0'));
}

std::string processFolder(const std::string& root, std::int64_t processIdentifier) {
    return HostFiles::at(root, "/proc/" + std::to_string(processIdentifier));
}

std::optional<ProcessPrograms::Program> programOf(const std::string& folder, std::int64_t pid) {
    ProcessPrograms::Program program;
    program.processIdentifier = pid;
    struct stat st {};
    // This check comes first, so a process that is already gone yields no record; later failures
    // only leave fields empty.
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt; // ended meanwhile
    program.userIdentifier = static_cast<std::int64_t>(st.st_uid);
    program.path = linkTarget(folder + "/exe");
    // The exe link may be unreadable, as for another user's process, while the command line can
    // still be read.
    if (program.path.empty()) program.path = firstArgument(folder + "/cmdline");
    program.command = HostFiles::readLine(folder + "/comm").value_or("");
    return program;
}

// The thread group a task of proc/ belongs to: its process, whose id a process's own task has.
std::optional<std::int64_t> threadGroup(const std::string& folder) {
    const std::optional<std::string> status = HostFiles::read(folder + "/status");
    if (!status) return std::nullopt;
    constexpr std::string_view field = "\nTgid:";
    // The added line break lets the field match on the first line too. It also shifts positions by
    // one: the match index in the longer text is where "Tgid:" begins in *status, hence the size()
    // - 1 below.
    const std::size_t at = ("\n" + *status).find(field);
    if (at == std::string::npos) return std::nullopt;
    return HostFiles::parseInteger(std::string_view(*status).substr(at + field.size() - 1));
}

} // namespace

std::vector<ProcessPrograms::Program> ProcessPrograms::list(const std::string& root) {
    std::vector<Program> out;
    const auto pids = HostFiles::numericEntries(HostFiles::at(root, "/proc"));
    if (!pids) return out;
    // Only processes are listed in proc/; their threads are found by id alone.
    for (std::int64_t pid : *pids)
        if (std::optional<Program> program = programOf(processFolder(root, pid), pid))
            out.push_back(std::move(*program));
    return out;
}

std::optional<ProcessPrograms::Program> ProcessPrograms::process(const std::string& root,
                                                                 std::int64_t processIdentifier) {
    if (processIdentifier <= 0) return std::nullopt;
    const std::string folder = processFolder(root, processIdentifier);
    // An unreadable status gives an empty optional, which also differs from the id. Thread 1235 of
    // process 1234 reports group 1234 and is refused.
    if (threadGroup(folder) != processIdentifier) return std::nullopt;
    return programOf(folder, processIdentifier);
}

// Returns one entry for each descriptor whose link can be read, so a file opened twice appears
// twice. Sockets and pipes appear under the kernel's names, such as "socket:[4711]". A descriptor
// closed since the folder was listed is skipped.
std::vector<std::string> ProcessPrograms::openFiles(const std::string& root, std::int64_t processIdentifier) {
    std::vector<std::string> files;
    if (processIdentifier <= 0) return files;
    const std::string folder = processFolder(root, processIdentifier) + "/fd";
    const auto descriptors = HostFiles::numericEntries(folder);
    if (!descriptors) return files;
    for (std::int64_t fd : *descriptors)
        if (std::string file = linkTarget(folder + "/" + std::to_string(fd)); !file.empty())
            files.push_back(std::move(file));
    return files;
}

std::int64_t ProcessPrograms::currentUser() {
    return static_cast<std::int64_t>(::geteuid());
}

std::int64_t ProcessPrograms::currentProcess() {
    return static_cast<std::int64_t>(::getpid());
}

std::optional<std::string> ProcessPrograms::nameOf(const Program& program) {
    if (program.path.empty()) {
        if (program.command.empty()) return std::nullopt;
        // A name the kernel has cut, such as "chromium-browse", matches no entry of the browser
        // table and is returned unchanged.
        return applicationName(program.command);
    }
    const std::string& path = program.path;
    constexpr std::string_view inBundle = ".app/Contents/MacOS/";
    // Searching from the end picks the innermost of nested bundles. For
    // "/Apps/A.app/Contents/MacOS/A" the match is at 7 and the slash before it at 5, so one
    // character from 6 is taken: "A".
    if (const auto end = path.rfind(inBundle); end != std::string::npos) {
        const auto slash = path.rfind('/', end);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        return path.substr(begin, end - begin);
    }
    // Without a slash rfind() gives npos, and adding 1 wraps to 0, so a bare name is used whole.
    return applicationName(path.substr(path.rfind('/') + 1));
}

std::string ProcessPrograms::applicationName(const std::string& executable) {
    // The match is exact and case-sensitive, so each spelling needs its own entry.
    static const std::map<std::string, std::string> browsers = {
        {"chrome", "Google Chrome"},
        {"google-chrome", "Google Chrome"},
        {"google-chrome-stable", "Google Chrome"},
        {"chromium", "Google Chrome"},
        {"chromium-browser", "Google Chrome"},
        {"Google Chrome", "Google Chrome"},
        {"firefox", "Firefox"},
        {"firefox-esr", "Firefox"},
        {"firefox-bin", "Firefox"},
        {"Firefox", "Firefox"},
        {"safari", "Safari"},
        {"Safari", "Safari"},
    };
    const auto at = browsers.find(executable);
    return at == browsers.end() ? executable : at->second;
}
