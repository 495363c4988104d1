// The Junk File scan of the tree below TIDVEL_ROOT, as the module screens start it: the scan on a
// worker, its reports drained on the main thread. Prints the bytes and rows the scan found (and
// the best wall time of RUNS scans in this process, 1 unless told); bench/junk-scan.sh times the
// whole process beside du.
//
//     JunkScanBench BUNDLE [RUNS]

#include "app/JunkFile/JunkFileService.hpp"
#include "bench/ScanBench.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (!scanbench::openBundle(argc, argv, 2, "JunkScanBench", "BUNDLE [RUNS]")) return 2;
    const double best = scanbench::bestScanSeconds(argc > 2 ? std::atoi(argv[2]) : 1, JunkFileService::scan);
    std::int64_t total = 0;
    std::size_t rows = 0;
    for (const Category& c : *AppModuleService::appModules()[JunkFileService::moduleIndex].categories) {
        total += c.size;
        rows += c.files.size();
    }
    std::printf("seconds %.4f\nbytes %lld\nrows %zu\n", best, static_cast<long long>(total), rows);
    return 0;
}
