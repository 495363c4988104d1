// The Uninstall scan of the applications folder below TIDVEL_ROOT, as the module screens start it:
// the scan on a worker, its reports drained on the main thread. Prints the best wall time of a few
// warm runs and the bytes found, and writes every bundle and leftover the scan offers, one path a
// line, for bench/uninstall-scan.sh to set beside find.
//
//     UninstallScanBench BUNDLE RUNS PATHS-FILE

#include "app/Uninstall/UninstallService.hpp"
#include "bench/ScanBench.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (!scanbench::openBundle(argc, argv, 4, "UninstallScanBench", "BUNDLE RUNS PATHS-FILE")) return 2;
    const double best = scanbench::bestScanSeconds(std::atoi(argv[2]), UninstallService::scan);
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
