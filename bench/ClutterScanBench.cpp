// The unused-localisation finder over the applications folder below TIDVEL_ROOT, for a user of
// English only: prints the best wall time of a few warm runs and the byte total, and writes the
// folders it offers, one a line, and the folder names it counts as unused, for
// bench/clutter-scan.sh to set beside find.
//
//     ClutterScanBench BUNDLE RUNS FOLDERS-FILE NAMES-FILE

#include "app/Clutter/ApplicationJunkFolderInfo.hpp"
#include "app/Clutter/ApplicationJunkService.hpp"
#include "bench/ScanBench.hpp"
#include "platform/dispatch/MainQueue.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (!scanbench::openBundle(argc, argv, 5, "ClutterScanBench", "BUNDLE RUNS FOLDERS-FILE NAMES-FILE"))
        return 2;
    const Locale english("en_US");
    const std::vector<std::string> preferred{"en-US"};

    ApplicationJunkFolderInfo::Rows rows;
    const double best = scanbench::bestSeconds(
        std::atoi(argv[2]),
        [&] {
            const auto packs = ApplicationJunkFolderInfo::getLanguagePacks(english, preferred,
                                                                           Locale::availableIdentifiers());
            rows = ApplicationJunkFolderInfo::getLanguagesInfoList(ApplicationJunkService::APPLICATIONS_PATH,
                                                                   {}, {}, packs);
        },
        [] { MainQueue::drain(); });
    std::ofstream folders(argv[3]);
    for (const auto& app : rows.first)
        for (const auto& child : app->children)
            folders << child->url.path() << '\n';
    std::ofstream names(argv[4]);
    const auto packs =
        ApplicationJunkFolderInfo::getLanguagePacks(english, preferred, Locale::availableIdentifiers());
    for (const std::string& name : ApplicationJunkFolderInfo::unusedFolderNames(packs))
        names << name << '\n';
    std::printf("seconds %.4f\ntotal %lld\n", best, static_cast<long long>(rows.second));
    return 0;
}
