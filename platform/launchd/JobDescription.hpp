#pragma once
// A launchd job description: the label, the program, and the Mach services whose sockets launchd
// holds and hands to the program when it starts it. Paths in it are Mac paths; they turn into
// host paths through the host seam where they are used.

#include "platform/foundation/PropertyList.hpp"

#include <optional>
#include <string>
#include <vector>

struct JobDescription {
    std::string label;
    std::string program;
    std::vector<std::string> machServices;

    // Nothing when the list lacks a label, a program or is malformed.
    static std::optional<JobDescription> fromPropertyList(const PropertyList& plist);
    PropertyList propertyList() const;

    // A label or service name that can stand as a file name: no "/", no NUL, not "." or "..".
    static bool isPlainName(const std::string& name);

    // Where blessed tools and their job descriptions live (host paths).
    static std::string privilegedToolsFolder();
    static std::string launchDaemonsFolder();
    static std::string jobPath(const std::string& label);
    static std::string toolPath(const std::string& label);
    // The Mac path a blessed tool's job names as its program.
    static std::string toolMacPath(const std::string& label);
};
