#pragma once
// Deep trees for the tests of a walk: folders named "d", one below the other.

#include <cstddef>
#include <filesystem>

// Makes folders `depth` deep below `top` (made too), each level holding `files` files ("f0",
// "f1", ...) beside the next; gives the deepest folder.
std::filesystem::path makeChain(const std::filesystem::path& top, int depth, int files);

// The folder `level` levels below `top` in such a chain.
std::filesystem::path levelOf(const std::filesystem::path& top, int level);

// The entries a folder holds.
std::size_t entriesOf(const std::filesystem::path& folder);
