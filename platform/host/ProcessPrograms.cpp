#include "platform/host/ProcessPrograms.hpp"

#include "platform/host/HostFiles.hpp"

#include <climits>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The target of the exe link: the kernel marks a program file removed or replaced since the
// start (an update) with " (deleted)", but the process still runs what lay at that path.
std::string programLink(const std::string& link) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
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
    return line->substr(0, line->find('\0'));
}

} // namespace

std::vector<ProcessPrograms::Program> ProcessPrograms::list(const std::string& root) {
    std::vector<Program> out;
    const std::string proc = HostFiles::at(root, "/proc");
    const auto pids = HostFiles::numericEntries(proc);
    if (!pids) return out;
    for (std::int64_t pid : *pids) {
        const std::string folder = proc + "/" + std::to_string(pid);
        Program program;
        program.processIdentifier = pid;
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) continue; // ended meanwhile
        program.userIdentifier = static_cast<std::int64_t>(st.st_uid);
        program.path = programLink(folder + "/exe");
        if (program.path.empty()) program.path = firstArgument(folder + "/cmdline");
        program.command = HostFiles::readLine(folder + "/comm").value_or("");
        out.push_back(std::move(program));
    }
    return out;
}

bool ProcessPrograms::isRunning(const std::string& root, std::int64_t processIdentifier) {
    if (processIdentifier <= 0) return false;
    struct stat st {};
    return ::stat(HostFiles::at(root, "/proc/" + std::to_string(processIdentifier)).c_str(), &st) == 0;
}

std::int64_t ProcessPrograms::currentUser() {
    return static_cast<std::int64_t>(::geteuid());
}
