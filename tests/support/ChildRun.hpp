#pragma once
// Work that a test runs in a fresh process of its own (as another user, without the parent's
// threads): the test starts its own executable again with TIDVEL_TEST_CHILD naming an entry, and
// the entry runs in place of the tests. An entry is thus no test of its own and never shows as a
// skipped one.

#include <optional>

namespace childrun {

constexpr const char* variable = "TIDVEL_TEST_CHILD";

using Entry = int (*)();

// Registers an entry under a name, from a static initialiser of the test's file.
bool add(const char* name, Entry entry);

// The exit status of the entry that TIDVEL_TEST_CHILD names; nothing when it is unset. An unknown
// name gives 127.
std::optional<int> runRequested();

} // namespace childrun
