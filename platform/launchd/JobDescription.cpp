/*
 * Converts between a launchd property list and a JobDescription, and builds the paths that belong
 * to a label. The path functions join the label as given, so callers check it with isPlainName()
 * first, as fromPropertyList() does.
 */
#include "platform/launchd/JobDescription.hpp"

#include "platform/foundation/HostPaths.hpp"

std::optional<JobDescription> JobDescription::fromPropertyList(const PropertyList& plist) {
    JobDescription job;
    job.label = plist.string("Label");
    job.program = plist.string("Program");
    // Program wins when both keys are present; of ProgramArguments only the first element is used,
    // and the rest are not kept.
    if (job.program.empty()) {
        if (const auto* args = plist.array("ProgramArguments"); args && !args->empty())
            job.program = (*args)[0].stringValue().value_or("");
    }
    if (const auto* services = plist.dictionary("MachServices")) {
        for (const auto& [name, value] : *services) {
            // One bad name rejects the whole job, even if its value is false; a good name without
            // a true value is merely left out.
            if (!isPlainName(name)) return std::nullopt;
            if (value.boolValue().value_or(false)) job.machServices.push_back(name);
        }
    }
    if (!isPlainName(job.label) || job.program.empty() || job.program.front() != '/') return std::nullopt;
    return job;
}

PropertyList JobDescription::propertyList() const {
    PropertyList p{PropertyList::Dictionary{}};
    p.set("Label", label);
    p.set("Program", program);
    PropertyList::Dictionary services;
    for (const auto& s : machServices)
        services[s] = PropertyList(true);
    p.set("MachServices", PropertyList(services));
    return p;
}

bool JobDescription::isPlainName(const std::string& name) {
    // At most 199 bytes pass, so a label with ".plist" takes 205, within Linux's usual 255-byte
    // limit for file names.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.size() < 200;
}

std::string JobDescription::privilegedToolsFolder() {
    return HostPaths::resolve("/Library/PrivilegedHelperTools");
}
std::string JobDescription::launchDaemonsFolder() {
    return HostPaths::resolve("/Library/LaunchDaemons");
}
std::string JobDescription::jobPath(const std::string& label) {
    return launchDaemonsFolder() + "/" + label + ".plist";
}
std::string JobDescription::toolPath(const std::string& label) {
    return privilegedToolsFolder() + "/" + label;
}
// Left unresolved, unlike toolPath(), because job descriptions hold Mac paths.
std::string JobDescription::toolMacPath(const std::string& label) {
    return "/Library/PrivilegedHelperTools/" + label;
}
