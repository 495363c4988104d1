/*
 * Keeps a table from names to entries and runs the one that the environment variable asks for.
 */
#include "tests/support/ChildRun.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace childrun {

namespace {
std::map<std::string, Entry>& entries() {
    // Made at first use, so add works from static initialisers whatever order the files are
    // initialised in.
    static std::map<std::string, Entry> all;
    return all;
}
} // namespace

bool add(const char* name, Entry entry) {
    entries()[name] = entry;
    return true;
}

std::optional<int> runRequested() {
    const char* name = std::getenv(variable);
    if (!name) return std::nullopt;
    auto it = entries().find(name);
    if (it == entries().end()) {
        std::fprintf(stderr, "no child entry named %s\n", name);
        return 127;
    }
    return it->second();
}

} // namespace childrun
