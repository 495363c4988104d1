// The scan of all eight cleaning modules from the dashboard against the same eight scans run one
// after another, each waited for, over the home below TIDVEL_ROOT. Runs both in interleaved pairs
// and prints each pair's seconds and, once, the total each module found, the same either way.
//
//     ScanAllBench BUNDLE PAIRS

#include "app/AppModuleService.hpp"
#include "app/SystemStatus/SystemStatusService.hpp"
#include "bench/ScanBench.hpp"
#include "platform/dispatch/MainQueue.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const std::vector<std::int64_t> positions = {2, 3, 4, 6, 7, 8, 10, 11};

std::map<std::int64_t, std::int64_t> totals() {
    std::map<std::int64_t, std::int64_t> found;
    for (std::int64_t position : positions) {
        std::int64_t sum = 0;
        if (const auto& categories = AppModuleService::appModules()[std::size_t(position)].categories)
            for (const Category& category : *categories)
                sum += category.size;
        found[position] = sum;
    }
    return found;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double oneAfterAnother() {
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t position : positions)
        scanbench::scanOnce(SystemStatusService::moduleScan(position));
    return seconds(start);
}

double allAtOnce() {
    const auto start = std::chrono::steady_clock::now();
    std::size_t ended = 0;
    SystemStatusService::scan([](const std::string&, std::int64_t) {}, [](float, std::int64_t) {},
                              [&ended](std::int64_t) { ++ended; });
    MainQueue::drainUntil([&] { return ended == positions.size(); }, std::chrono::minutes(5));
    return seconds(start);
}

} // namespace

int main(int argc, char** argv) {
    if (!scanbench::openBundle(argc, argv, 3, "ScanAllBench", "BUNDLE PAIRS")) return 2;
    const int pairs = std::atoi(argv[2]);
    MainQueue::drain();
    AppModuleService::appModules();
    oneAfterAnother(); // warms the caches
    const auto expected = totals();
    for (int pair = 0; pair < pairs; ++pair) {
        const bool allFirst = pair % 2 == 1;
        double all = 0, single = 0;
        if (allFirst) all = allAtOnce();
        single = oneAfterAnother();
        if (totals() != expected) {
            std::printf("mismatch after the single scans\n");
            return 1;
        }
        if (!allFirst) all = allAtOnce();
        if (totals() != expected) {
            std::printf("mismatch after the scan of all modules\n");
            return 1;
        }
        std::printf("pair %.4f %.4f\n", all, single);
    }
    for (const auto& [position, bytes] : expected)
        std::printf("module %lld %lld\n", static_cast<long long>(position), static_cast<long long>(bytes));
    return 0;
}
