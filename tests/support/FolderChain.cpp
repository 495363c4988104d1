/*
 * Builds and measures chains of nested folders named "d".
 */
#include "tests/support/FolderChain.hpp"

#include <fstream>
#include <string>

namespace fs = std::filesystem;

fs::path makeChain(const fs::path& top, int depth, int files) {
    fs::path at = top;
    fs::create_directories(at);
    // Files go in before each step down, so the deepest folder stays empty: depth 2 with one file
    // gives f0, d/f0 and an empty d/d.
    for (int level = 0; level < depth; ++level) {
        for (int f = 0; f < files; ++f)
            std::ofstream(at / ("f" + std::to_string(f))) << "x";
        at /= "d";
        fs::create_directory(at);
    }
    return at;
}

fs::path levelOf(const fs::path& top, int level) {
    fs::path at = top;
    for (int i = 0; i < level; ++i)
        at /= "d";
    return at;
}

std::size_t entriesOf(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}
