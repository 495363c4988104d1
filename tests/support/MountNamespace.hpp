#pragma once
// The step a test takes before it mounts anything: it runs again in a fresh process of its own,
// which takes a mount namespace of its own as it loads, so that no mount the test makes outlives
// that process or reaches any other. A namespace is refused to a process whose threads share its
// file-system state, and every thread of the test (the scans' workers too) must see the mounts, so
// the namespace is taken before any thread starts; no other process of the tests takes one.
//
//     if (!mountnamespace::enter()) return;
//
// Outside the namespace enter() runs the current test in that process, reports its failures and
// its skip as the test's own, and gives false. Inside it gives true and the test goes on.

namespace mountnamespace {

bool enter();

// Whether this process took a namespace of its own (root only); a mount made without one is made in
// place and taken down by its owner.
bool taken();

} // namespace mountnamespace
