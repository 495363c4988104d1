// Starting the bundled services of this application and joining them. A service has no name in
// the file system: it is reached only through the socket pair it was started with, so it is
// private to the process that started it.

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/xpc/XPCConnectionImpl.hpp"
#include "platform/xpc/XPCEventLoop.hpp"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
struct Running {
    FileDescriptor channel;
    pid_t pid = -1;
};

std::mutex gMutex;
std::map<std::string, Running> gServices;

bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::optional<std::string> serviceExecutable(const std::string& name) {
    std::string path = Bundle::main().bundlePath() + "/Contents/XPCServices/" + name + ".xpc";
    auto bundle = Bundle::atPath(path);
    if (!bundle || bundle->bundleIdentifier() != name) return std::nullopt;
    std::string exe = bundle->executablePath();
    if (exe.empty() || ::access(exe.c_str(), X_OK) != 0) return std::nullopt;
    return exe;
}

std::optional<Running> spawnService(const std::string& name) {
    auto exe = serviceExecutable(name);
    if (!exe) {
        std::fprintf(stderr, "xpc: no service named \"%s\" in the application bundle\n", name.c_str());
        return std::nullopt;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return std::nullopt;
    FileDescriptor ours(pair[0]), child(pair[1]);
    // The child's end becomes its descriptor 3; dup2 onto itself would keep close-on-exec.
    if (child.get() == 3) child.reset(::fcntl(child.get(), F_DUPFD_CLOEXEC, 4));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child.get(), 3);

    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "XPC_SERVICE_", 12) == 0) continue;
        env.emplace_back(*e);
    }
    env.push_back("XPC_SERVICE_NAME=" + name);
    env.push_back("XPC_SERVICE_FD=3");
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = *exe;
    char* argv[] = {arg0.data(), nullptr};

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, exe->c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::nullopt;
    // Reap the service when it ends, so it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return Running{std::move(ours), pid};
}
} // namespace

int xpcConnectToService(const std::string& name) {
    if (!plainName(name)) return -1;
    std::lock_guard lock(gMutex);
    // A service works on the root it was started on: a process that turns to another root (as
    // the tests do) starts the service again for it.
    const std::string key = name + '\n' + HostPaths::root();
    auto it = gServices.find(key);
    if (it != gServices.end()) {
        int fd = xpcConnectThroughChannel(it->second.channel.get());
        if (fd >= 0) return fd;
        // The service has ended; start it again.
        gServices.erase(it);
    }
    auto running = spawnService(name);
    if (!running) return -1;
    int fd = xpcConnectThroughChannel(running->channel.get());
    if (fd < 0) return -1;
    gServices[key] = std::move(*running);
    return fd;
}

std::string xpcMachServiceSocketPath(const std::string& name) {
    if (!plainName(name)) return "";
    return HostPaths::resolve("/var/run/launchd/services/" + name);
}
