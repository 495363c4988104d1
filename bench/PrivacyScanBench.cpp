// The Privacy scan of the browsers' stores below TIDVEL_ROOT, as the screens start it: the scan on
// a worker, its reports drained on the main thread. Prints the best wall time of a few warm runs
// and the record rows of each browser's kinds, for bench/privacy-scan.sh to set beside sqlite3.
//
//     PrivacyScanBench BUNDLE [RUNS]

#include "app/Privacy/PrivacyService.hpp"
#include "bench/ScanBench.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (!scanbench::openBundle(argc, argv, 2, "PrivacyScanBench", "BUNDLE [RUNS]")) return 2;
    const double best = scanbench::bestScanSeconds(argc > 2 ? std::atoi(argv[2]) : 5, PrivacyService::scan);
    std::printf("seconds %.4f\n", best);
    const char* browsers[] = {"chrome", "firefox", "safari"};
    const auto& categories = *AppModuleService::appModules()[PrivacyService::moduleIndex].categories;
    for (std::size_t ci = 0; ci < 3 && ci < categories.size(); ++ci)
        for (const auto& row : categories[ci].files)
            std::printf("rows %s %s %zu\n", browsers[ci], row->name.c_str(), row->children.size());
    return 0;
}
