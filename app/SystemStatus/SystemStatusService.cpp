#include "app/SystemStatus/SystemStatusService.hpp"

#include "app/Clutter/ApplicationJunkService.hpp"
#include "app/Duplicate/DuplicateService.hpp"
#include "app/Extensions/ExtensionService.hpp"
#include "app/FileTypeName.hpp"
#include "app/JunkFile/JunkFileService.hpp"
#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"
#include "app/Privacy/PrivacyService.hpp"
#include "app/Similar/SimilarService.hpp"
#include "app/System.hpp"
#include "app/Uninstall/UninstallService.hpp"
#include "app/VolumeInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"

#include <utility>

namespace {

// The cleaning modules of the scan of all modules: key, module-table position and the service
// whose scan starts.
struct ScanModule {
    const char* key;
    std::int64_t position;
    SystemStatusService::ModuleScan scan;
};

// The order of the entries is the order of the rows that positionOfRow() counts. The keys have to
// match those of scanDict, since scan() passes over a key that is not found here.
const std::vector<ScanModule>& scanModules() {
    static const std::vector<ScanModule> modules = {
        {"Junk File", 2, JunkFileService::scan},
        {"Clutter", 3, ApplicationJunkService::scan},
        {"LargeAndOld File", 4, LargeAndOldFileService::scan},
        {"Duplicate", 6, DuplicateService::scan},
        {"Similar", 7, SimilarService::scan},
        {"Uninstall", 8, UninstallService::scan},
        {"Extensions", 10, ExtensionService::scan},
        {"Privacy", 11, PrivacyService::scan},
    };
    return modules;
}

// Main thread only.
std::map<std::int64_t, SystemStatusService::ModuleScan>& standIns() {
    static std::map<std::int64_t, SystemStatusService::ModuleScan> scans;
    return scans;
}

} // namespace

std::optional<std::int64_t> SystemStatusService::positionOf(const std::string& key) {
    for (const ScanModule& module : scanModules())
        if (key == module.key) return module.position;
    return std::nullopt;
}

// Rows and positions differ because the positions have gaps: row 3 is position 6, and row 7 is
// position 11.
std::optional<std::int64_t> SystemStatusService::positionOfRow(std::int64_t row) {
    const auto& modules = scanModules();
    // The range is checked before the cast, which would turn a negative row into a huge index.
    if (row < 0 || row >= static_cast<std::int64_t>(modules.size())) return std::nullopt;
    return modules[static_cast<std::size_t>(row)].position;
}

SystemStatusService::ModuleScan SystemStatusService::moduleScan(std::int64_t moduleIndex) {
    if (auto standIn = standIns().find(moduleIndex); standIn != standIns().end()) return standIn->second;
    for (const ScanModule& module : scanModules())
        if (module.position == moduleIndex) return module.scan;
    // An empty function, which scan() treats as a module with nothing to start.
    return {};
}

void SystemStatusService::setModuleScan(std::int64_t moduleIndex, ModuleScan scan) {
    if (scan)
        standIns()[moduleIndex] = std::move(scan);
    else
        standIns().erase(moduleIndex);
}

void SystemStatusService::scan(Progress progress, ShowPercent showPercent, Done done,
                               std::set<std::int64_t> skipped) {
    std::vector<std::pair<std::int64_t, ModuleScan>> work;
    // The map yields its keys sorted, so the work begins with "Clutter" at position 3 and goes on
    // with "Duplicate" at position 6.
    for (const auto& [key, state] : scanDict) {
        const auto position = positionOf(key);
        if (!position) continue;
        // A skipped module stays in the list with an empty scan, so its end is still reported and
        // a caller counting ends gets one for it.
        work.emplace_back(*position, skipped.count(*position) ? ModuleScan{} : moduleScan(*position));
    }
    DispatchQueue::global().async([work = std::move(work), progress, showPercent, done] {
        for (const auto& [position, moduleScan] : work) {
            // The service reports a bare percent, and this wrapper adds the position. The position
            // is captured by an initialiser because a structured binding cannot be captured by
            // name in C++17. An empty callback is left uncalled.
            auto percent = [showPercent, position = position](float step) {
                if (showPercent) showPercent(step, position);
            };
            auto scanDone = [done, position = position] {
                if (done) done(position);
            };
            if (!moduleScan) {
                // The end is posted to the main queue instead of being called here on the worker,
                // so the caller's handler does not run on a background thread.
                DispatchQueue::main().async(scanDone);
                continue;
            }
            moduleScan(progress, percent, scanDone);
        }
    });
}

CPUSampler& SystemStatusService::cpuSampler() {
    static CPUSampler sampler;
    return sampler;
}

// All callers share one sampler, so an extra call anywhere shortens the interval that the next
// reading covers.
SystemStatusService::FigureList SystemStatusService::getCPUInfo() {
    const System::CPUUsage& usage = cpuSampler().sample();
    return {{"System", usage.system}, {"User", usage.user}, {"Idle", usage.idle}, {"Nice", usage.nice}};
}

SystemStatusService::FigureList SystemStatusService::getMemoryInfo() {
    const System::MemoryUsage memory = System::memoryUsage();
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
    // The segment's share is a fraction, so 0.25 becomes 25 percent.
    for (const FileType& segment : *segments)
        figures.emplace_back(name(segment.name), segment.percent * 100.0);
    return figures;
}

std::pair<std::string, std::string> SystemStatusService::getModelData() {
    // Both names start as "Unknown", and each early return below hands them back unchanged.
    std::pair<std::string, std::string> names{"Unknown", "Unknown"};
    const std::string model = System::model();
    const auto path = Bundle::main().pathForResource("SIMachineAttributes", "plist");
    if (!path) return names;
    const auto table = PropertyList::read(*path);
    if (!table || !table->dictionaryValue()) return names;
    // The table is nested: the model identifier leads to an entry, its "_LOCALIZABLE_" dictionary
    // holds the two names. Each level is checked to be a dictionary before the next lookup.
    const PropertyList* entry = table->get(model);
    if (!entry || !entry->dictionaryValue()) return names;
    const PropertyList* localizable = entry->get("_LOCALIZABLE_");
    if (!localizable || !localizable->dictionaryValue()) return names;
    // The two names are read independently, so one that is missing or not text leaves the other
    // intact.
    if (const PropertyList* name = localizable->get("model"))
        names.first = name->stringValue().value_or(names.first);
    if (const PropertyList* name = localizable->get("marketingModel"))
        names.second = name->stringValue().value_or(names.second);
    return names;
}
