#pragma once
// The fixture builders of tools/ are Python scripts that tests and the README's run command
// share; a test runs one to its end before it looks at what it made.

#include <string>
#include <vector>

// Runs tools/<name> with python3 and the arguments; throws, naming the script, when it cannot be
// started or fails.
void runFixtureScript(const std::string& name, const std::vector<std::string>& arguments);
