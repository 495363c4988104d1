#include "tests/support/SampleHome.hpp"

#include "platform/foundation/HostPaths.hpp"

#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

SampleHome SampleHome::make(const fs::path& root, const std::string& home, int files) {
    const std::string script = std::string(TIDVEL_SOURCE_DIR) + "/tools/make-sample-home";
    const fs::path manifest = root / ".sample-manifest";
    std::vector<std::string> args = {"python3",
                                     script,
                                     root.string(),
                                     "--manifest",
                                     manifest.string(),
                                     "--home",
                                     home.empty() ? HostPaths::unresolve(HostPaths::homeDirectory()) : home};
    if (files > 0) {
        args.push_back("--files");
        args.push_back(std::to_string(files));
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start make-sample-home");
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("make-sample-home failed");

    SampleHome sample;
    std::ifstream in(manifest);
    std::string line;
    while (std::getline(in, line)) {
        auto tab = line.rfind('\t');
        if (tab == std::string::npos) continue;
        sample.files[line.substr(0, tab)] = std::stoll(line.substr(tab + 1));
    }
    fs::remove(manifest);
    return sample;
}

std::int64_t SampleHome::bytesBelow(const std::string& macFolder) const {
    std::string prefix = macFolder.back() == '/' ? macFolder : macFolder + "/";
    std::int64_t total = 0;
    for (auto it = files.lower_bound(prefix); it != files.end() && it->first.starts_with(prefix); ++it)
        total += it->second;
    return total;
}

std::size_t SampleHome::countBelow(const std::string& macFolder) const {
    std::string prefix = macFolder.back() == '/' ? macFolder : macFolder + "/";
    std::size_t n = 0;
    for (auto it = files.lower_bound(prefix); it != files.end() && it->first.starts_with(prefix); ++it)
        ++n;
    return n;
}
