/*
 * Maps Mac paths to host paths and back by putting the root folder before them or taking it off.
 * The root comes from the environment and the home directory from the user database, both looked
 * up anew on each call, so nothing is cached here. With no root set, paths pass through unchanged
 * in both directions.
 */
#include "platform/foundation/HostPaths.hpp"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {
struct Account {
    std::string name;
    std::string home;
};

std::optional<Account> currentAccount() {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, hence the starting size of 4096.
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit. The buffer doubles until it holds at least 1 MiB,
        // eight times from 4096; a further ERANGE then ends in nothing.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // An rc of 0 with `found` still null means that the user has no entry.
        if (rc != 0 || !found) return std::nullopt;
        // The fields point into `buffer`, so they are copied into strings before it goes away.
        return Account{found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : ""};
    }
}

std::string fromEnvironment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}
} // namespace

std::string HostPaths::root() {
    std::string r = fromEnvironment("TIDVEL_ROOT");
    // "/tmp/r//" becomes "/tmp/r", and a bare "/" becomes "", which counts as no root.
    while (!r.empty() && r.back() == '/')
        r.pop_back();
    return r;
}

std::string HostPaths::resolve(std::string_view macPath) {
    const std::string r = root();
    if (r.empty()) return std::string(macPath);
    if (macPath.empty() || macPath.front() != '/') return r + "/" + std::string(macPath);
    return r + std::string(macPath);
}

std::string HostPaths::homeDirectory() {
    auto account = currentAccount();
    // An account without an entry in the user database (a container's bare uid) still has $HOME.
    std::string home = account && !account->home.empty() ? account->home : fromEnvironment("HOME");
    if (home.empty()) home = "/";
    return resolve(home);
}

std::string HostPaths::unresolve(std::string_view hostPath) {
    const std::string r = root();
    if (r.empty() || hostPath.substr(0, r.size()) != r) return std::string(hostPath);
    std::string_view rest = hostPath.substr(r.size());
    if (rest.empty()) return "/";
    // The prefix must end at a name boundary: with the root "/tmp/r", "/tmp/rx/a" leaves "x/a" and
    // is returned as it came, while "/tmp/r/a" gives "/a".
    if (rest.front() != '/') return std::string(hostPath);
    return std::string(rest);
}

std::string NSUserName() {
    auto account = currentAccount();
    if (account && !account->name.empty()) return account->name;
    return fromEnvironment("USER");
}
