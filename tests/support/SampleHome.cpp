/*
 * Runs the fixture script and loads the manifest it leaves into a map from path to size. The
 * folder queries then work on that map alone and do not touch the disk, so files changed after
 * make() are not reflected.
 */
#include "tests/support/SampleHome.hpp"

#include "platform/foundation/HostPaths.hpp"
#include "tests/support/FixtureScript.hpp"

#include <fstream>
#include <vector>

namespace fs = std::filesystem;

SampleHome SampleHome::make(const fs::path& root, const std::string& home, int files) {
    const fs::path manifest = root / ".sample-manifest";
    std::vector<std::string> args = {root.string(), "--manifest", manifest.string(), "--home",
                                     home.empty() ? HostPaths::unresolve(HostPaths::homeDirectory()) : home};
    if (files > 0) {
        args.push_back("--files");
        args.push_back(std::to_string(files));
    }
    runFixtureScript("make-sample-home", args);

    SampleHome sample;
    std::ifstream in(manifest);
    std::string line;
    while (std::getline(in, line)) {
        // Splitting at the last tab lets a path contain tabs itself: "/a<tab>b<tab>12" gives the
        // path "/a<tab>b" and the size 12.
        auto tab = line.rfind('\t');
        if (tab == std::string::npos) continue;
        sample.files[line.substr(0, tab)] = std::stoll(line.substr(tab + 1));
    }
    fs::remove(manifest);
    return sample;
}

std::int64_t SampleHome::bytesBelow(const std::string& macFolder) const {
    // The closing slash keeps siblings out: "/Users/a" becomes "/Users/a/", which "/Users/ab/x"
    // does not start with. The folder name must not be empty, because back() needs a character.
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
