/*
 * Reads the machine's figures and returns them as named numbers ready for display. The CPU, memory
 * and disk readers each make a fresh list per call, with the scaling done here; only the CPU
 * reading depends on an earlier one, through the shared sampler. The model names come from a
 * property list in the bundle, looked up by the machine's model.
 */
#include "app/SystemStatusService.hpp"

#include "app/FileTypeName.hpp"
#include "app/System.hpp"
#include "app/VolumeInfo.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"

CPUSampler& SystemStatusService::cpuSampler() {
    // Every caller shares this one sampler, so an extra reading anywhere shortens the span that
    // the next one covers.
    static CPUSampler sampler;
    return sampler;
}

SystemStatusService::FigureList SystemStatusService::getCPUInfo() {
    const System::CPUUsage& usage = cpuSampler().sample();
    return {{"System", usage.system}, {"User", usage.user}, {"Idle", usage.idle}, {"Nice", usage.nice}};
}

SystemStatusService::FigureList SystemStatusService::getMemoryInfo() {
    const System::MemoryUsage memory = System::memoryUsage();
    // The factor turns gibibytes into tenths: 2.5 becomes 25.
    return {{"Wired", memory.wired * 10.0},
            {"Active", memory.active * 10.0},
            {"Inactive", memory.inactive * 10.0},
            {"Compressed", memory.compressed * 10.0},
            {"Free", memory.free * 10.0}};
}

SystemStatusService::FigureList SystemStatusService::getDiskInfo() {
    FigureList figures;
    const auto segments = VolumeInfo::getMainVolume()->getDistribution();
    if (!segments) return figures;
    for (const FileType& segment : *segments)
        figures.emplace_back(name(segment.name), segment.percent * 100.0);
    return figures;
}

std::pair<std::string, std::string> SystemStatusService::getModelData() {
    // Both parts start as "Unknown", so each early return below already has a valid answer, and
    // one missing name leaves the other intact.
    std::pair<std::string, std::string> names{"Unknown", "Unknown"};
    const std::string model = System::model();
    const auto path = Bundle::main().pathForResource("SIMachineAttributes", "plist");
    if (!path) return names;
    const auto table = PropertyList::read(*path);
    if (!table || !table->dictionaryValue()) return names;
    const PropertyList* entry = table->get(model);
    if (!entry || !entry->dictionaryValue()) return names;
    const PropertyList* localizable = entry->get("_LOCALIZABLE_");
    if (!localizable || !localizable->dictionaryValue()) return names;
    if (const PropertyList* name = localizable->get("model"))
        names.first = name->stringValue().value_or(names.first);
    if (const PropertyList* name = localizable->get("marketingModel"))
        names.second = name->stringValue().value_or(names.second);
    return names;
}
