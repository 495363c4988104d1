#pragma once
// Permission checks mean nothing to root, and CI runs as root: such cases run in a forked child
// that drops to the unprivileged account "nobody" first (or stays as it is when the tests run as
// an ordinary user), or, where the work must run in the test's own process, inside a Scope.

#include <filesystem>
#include <functional>
#include <string>

namespace unprivileged {

constexpr unsigned uid = 65534;
constexpr unsigned gid = 65534;

// Runs `body` in the child and gives back what it returned: "" when all was well, otherwise what
// went wrong. A child that dies or cannot drop its rights gives a description of that.
std::string run(const std::function<std::string()>& body);
// The same as another local account of the unprivileged account's group, which needs no entry in
// the user database: only root can become it.
std::string runAs(unsigned user, const std::function<std::string()>& body);

// While it lives, the effective ids of the whole process (every thread) are the unprivileged
// account's; root's come back when it goes. Nothing changes when the tests run as an ordinary
// user.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    // Whether the ids were changed: false as an ordinary user, or when the change was refused.
    bool active() const { return active_; }

private:
    bool active_ = false;
};

// Lets the unprivileged account reach a fixture: opens the temporary root to others and, with
// `own`, gives it everything below `path`.
void share(const std::filesystem::path& root, const std::filesystem::path& path, bool own);

} // namespace unprivileged
