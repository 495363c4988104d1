// The LargeAndOld File scan of the home folder below TIDVEL_ROOT, as the module screens start it:
// the scan on a worker, its reports drained on the main thread. Prints the best wall time of a few
// warm runs and the number of files found (each once, whichever categories list it), and writes
// their paths, one a line, for bench/lao-scan.sh to set beside find.
//
//     LaoScanBench BUNDLE RUNS PATHS-FILE

#include "app/AppModuleService.hpp"
#include "app/LargeAndOldFileService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: LaoScanBench BUNDLE RUNS PATHS-FILE\n");
        return 2;
    }
    auto bundle = Bundle::atPath(argv[1]);
    if (!bundle) {
        std::fprintf(stderr, "LaoScanBench: no bundle at %s\n", argv[1]);
        return 2;
    }
    Bundle::setMain(*bundle);
    const int runs = std::atoi(argv[2]);
    MainQueue::drain();
    AppModuleService::appModules();

    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        std::atomic<bool> finished{false};
        auto start = std::chrono::steady_clock::now();
        DispatchQueue::global().async([&finished] {
            LargeAndOldFileService::scan([](const std::string&, std::int64_t) {}, [](float) {},
                                         [&finished] { finished = true; });
        });
        MainQueue::drainUntil([&] { return finished.load(); }, std::chrono::minutes(5));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    std::set<std::string> found;
    for (const Category& c : *AppModuleService::appModules()[LargeAndOldFileService::moduleIndex].categories)
        for (const auto& row : c.files)
            found.insert(row->url.path());
    std::ofstream out(argv[3]);
    for (const std::string& path : found)
        out << path << '\n';
    std::printf("seconds %.4f\nfiles %zu\n", best, found.size());
    return 0;
}
