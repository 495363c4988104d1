#pragma once
// Shared by the Privacy tests of the ways to a profile: the links a user may put on the way, each
// a change made to a temporary root (and to the environment, when the root itself is reached
// through a link).

#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TempRoot.hpp"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

namespace userlinks {

using Change = std::function<void(const TempRoot&, std::unique_ptr<ScopedEnvironment>&)>;

// Moves the folder to another disk (a folder of the root standing for one) and leaves a link to it
// in its place, as a user who keeps it there has it.
inline std::filesystem::path linkOut(const TempRoot& root, const std::string& macPath) {
    const std::filesystem::path folder = root / macPath;
    const std::filesystem::path moved = root / ("/Volumes/Other" + macPath);
    std::filesystem::create_directories(moved.parent_path());
    std::filesystem::rename(folder, moved);
    std::filesystem::create_directory_symlink(moved, folder);
    return moved;
}

inline Change linkedOut(std::string macPath) {
    return [macPath](const TempRoot& root, std::unique_ptr<ScopedEnvironment>&) { linkOut(root, macPath); };
}

// The root itself reached through a link: TIDVEL_ROOT names the link while `env` lives.
inline void rootThroughALink(const TempRoot& root, std::unique_ptr<ScopedEnvironment>& env) {
    const std::filesystem::path link = root.path() / "Root link";
    std::filesystem::create_directory_symlink(root.path(), link);
    env = std::make_unique<ScopedEnvironment>(
        std::initializer_list<const char*>{},
        std::map<std::string, std::string>{{"TIDVEL_ROOT", link.string()}});
}

} // namespace userlinks
