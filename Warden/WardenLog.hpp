#pragma once
// Warden's platform log: one line on standard error per message, taken as data, never as a format;
// what could break the line or pass for other text is escaped, so a name cannot forge a line.

#include <string>

void NSLog(const std::string& message);
