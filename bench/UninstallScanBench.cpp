// The Uninstall scan of the applications folder below TIDVEL_ROOT, as the module screens start it:
// the scan on a worker, its reports drained on the main thread. Prints the best wall time of a few
// warm runs and the bytes found, and writes every bundle and leftover the scan offers, one path a
// line, for bench/uninstall-scan.sh to set beside find.
//
//     UninstallScanBench BUNDLE RUNS PATHS-FILE

#include "app/AppModuleService.hpp"
#include "app/UninstallService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: UninstallScanBench BUNDLE RUNS PATHS-FILE\n");
        return 2;
    }
    auto bundle = Bundle::atPath(argv[1]);
    if (!bundle) {
        std::fprintf(stderr, "UninstallScanBench: no bundle at %s\n", argv[1]);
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
            UninstallService::scan([](const std::string&, std::int64_t) {}, [](float) {},
                                   [&finished] { finished = true; });
        });
        MainQueue::drainUntil([&] { return finished.load(); }, std::chrono::minutes(5));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    std::int64_t total = 0;
    std::ofstream out(argv[3]);
    for (const Category& c : *AppModuleService::appModules()[UninstallService::moduleIndex].categories) {
        total += c.size;
        for (const auto& row : c.files)
            out << row->url.path() << '\n';
    }
    std::printf("seconds %.4f\ntotal %lld\n", best, static_cast<long long>(total));
    return 0;
}
