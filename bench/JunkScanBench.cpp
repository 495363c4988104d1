// The Junk File scan of the tree below TIDVEL_ROOT, as the module screens start it: the scan on a
// worker, its reports drained on the main thread. Prints the bytes and rows the scan found (and
// the best wall time of RUNS scans in this process, 1 unless told); bench/junk-scan.sh times the
// whole process beside du.
//
//     JunkScanBench BUNDLE [RUNS]

#include "app/AppModuleService.hpp"
#include "app/JunkFileService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: JunkScanBench BUNDLE [RUNS]\n");
        return 2;
    }
    auto bundle = Bundle::atPath(argv[1]);
    if (!bundle) {
        std::fprintf(stderr, "JunkScanBench: no bundle at %s\n", argv[1]);
        return 2;
    }
    Bundle::setMain(*bundle);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    MainQueue::drain();
    AppModuleService::appModules();

    double best = 1e9;
    std::int64_t total = 0;
    std::size_t rows = 0;
    for (int run = 0; run < runs; ++run) {
        std::atomic<bool> finished{false};
        auto start = std::chrono::steady_clock::now();
        DispatchQueue::global().async([&finished] {
            JunkFileService::scan([](const std::string&, std::int64_t) {}, [](float) {},
                                  [&finished] { finished = true; });
        });
        MainQueue::drainUntil([&] { return finished.load(); }, std::chrono::minutes(5));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
        total = 0;
        rows = 0;
        for (const Category& c : *AppModuleService::appModules()[JunkFileService::moduleIndex].categories) {
            total += c.size;
            rows += c.files.size();
        }
    }
    std::printf("seconds %.4f\nbytes %lld\nrows %zu\n", best, static_cast<long long>(total), rows);
    return 0;
}
