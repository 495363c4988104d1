/*
 * Creates a uniquely named folder and points TIDVEL_ROOT at it until destruction. The variable
 * belongs to the whole process, so nested objects must end in reverse order for each to put back
 * the right value. The file helpers map Mac paths below the folder through operator/.
 */
#include "tests/support/TempRoot.hpp"

#include "platform/foundation/HostPaths.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

TempRoot::TempRoot() {
    std::string pattern = (fs::temp_directory_path() / "tidvel-root-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary root");
    path_ = pattern;
    // A separate flag distinguishes a variable set to an empty string from one that was not set,
    // so each is restored as it was.
    if (const char* old = std::getenv("TIDVEL_ROOT")) {
        hadRoot_ = true;
        previousRoot_ = old;
    }
    setenv("TIDVEL_ROOT", path_.c_str(), 1);
}

TempRoot::~TempRoot() {
    if (hadRoot_)
        setenv("TIDVEL_ROOT", previousRoot_.c_str(), 1);
    else
        unsetenv("TIDVEL_ROOT");
    std::error_code ec;
    // Removal needs owner rights on the folder, which a test may have taken away. Errors go to ec
    // because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

fs::path TempRoot::operator/(const std::string& macPath) const {
    std::string rel = macPath;
    // Leading slashes must go, since joining an absolute path would replace path_ altogether:
    // "/Users/a" has to become "Users/a".
    while (!rel.empty() && rel.front() == '/')
        rel.erase(rel.begin());
    return path_ / rel;
}

fs::path TempRoot::home() const {
    fs::path h = HostPaths::homeDirectory();
    fs::create_directories(h);
    return h;
}

fs::path TempRoot::writeFile(const std::string& macPath, std::size_t size) const {
    std::string contents(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        contents[i] = static_cast<char>('a' + i % 26);
    return writeFile(macPath, contents);
}

fs::path TempRoot::writeFile(const std::string& macPath, const std::string& contents) const {
    fs::path p = *this / macPath;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return p;
}

fs::path TempRoot::makeFolder(const std::string& macPath) const {
    fs::path p = *this / macPath;
    fs::create_directories(p);
    return p;
}
