/*
 * Holds one process-wide root string behind a mutex and hands out copies, so no caller keeps a
 * reference past the lock.
 */
#include "platform/host/HostRoot.hpp"

#include <mutex>

namespace {
std::mutex rootLock;
std::string& rootPath() {
    static std::string path;
    return path;
}
} // namespace

std::string HostRoot::path() {
    std::lock_guard lock(rootLock);
    return rootPath();
}

void HostRoot::set(std::string root) {
    std::lock_guard lock(rootLock);
    rootPath() = std::move(root);
}

// The old root is saved before set() replaces it, so nested scopes must end in reverse order.
HostRoot::Scope::Scope(std::string root) : previous_(path()) {
    set(std::move(root));
}

HostRoot::Scope::~Scope() {
    set(previous_);
}
