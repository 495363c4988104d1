#pragma once
// Warden's platform log: one line on standard error per message, taken as data, never as a format.

#include <string>

void NSLog(const std::string& message);
