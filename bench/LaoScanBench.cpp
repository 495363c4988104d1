// The LargeAndOld File scan of the home folder below TIDVEL_ROOT, as the module screens start it:
// the scan on a worker, its reports drained on the main thread. Prints the best wall time of a few
// warm runs and the number of files found (each once, whichever categories list it), and writes
// their paths, one a line, for bench/lao-scan.sh to set beside find.
//
//     LaoScanBench BUNDLE RUNS PATHS-FILE

#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"
#include "bench/ScanBench.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

int main(int argc, char** argv) {
    if (!scanbench::openBundle(argc, argv, 4, "LaoScanBench", "BUNDLE RUNS PATHS-FILE")) return 2;
    const double best = scanbench::bestScanSeconds(std::atoi(argv[2]), LargeAndOldFileService::scan);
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
