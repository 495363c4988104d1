// The duplicate scan of one folder, as the module screens start it: the scan on a worker, its
// reports drained on the main thread. Prints the best wall time of a few warm runs, the groups
// found and the process's peak resident memory, and writes the groups, one a line (the paths of
// a group sorted and joined by tabs, the lines sorted), for bench/duplicates.sh to set beside the
// peers' groups.
//
//     DuplicateBench BUNDLE FOLDER RUNS GROUPS-FILE

#include "app/AppModuleService.hpp"
#include "app/DuplicateService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: DuplicateBench BUNDLE FOLDER RUNS GROUPS-FILE\n");
        return 2;
    }
    auto bundle = Bundle::atPath(argv[1]);
    if (!bundle) {
        std::fprintf(stderr, "DuplicateBench: no bundle at %s\n", argv[1]);
        return 2;
    }
    Bundle::setMain(*bundle);
    DuplicateService::setPath(argv[2]);
    DuplicateService::size = 0;
    const int runs = std::max(1, std::atoi(argv[3]));
    MainQueue::drain();
    AppModuleService::appModules();

    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        std::atomic<bool> finished{false};
        auto start = std::chrono::steady_clock::now();
        DispatchQueue::global().async([&finished] {
            DuplicateService::scan([](const std::string&, std::int64_t) {}, [](float) {},
                                   [&finished] { finished = true; });
        });
        MainQueue::drainUntil([&] { return finished.load(); }, std::chrono::minutes(10));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
    }
    std::vector<std::string> lines;
    std::size_t files = 0;
    for (const Category& c : *AppModuleService::appModules()[DuplicateService::moduleIndex].categories) {
        std::vector<std::string> paths;
        for (const auto& row : c.files)
            paths.push_back(row->url.path());
        std::sort(paths.begin(), paths.end());
        std::string line;
        for (const std::string& p : paths)
            line += (line.empty() ? "" : "\t") + p;
        lines.push_back(line);
        files += paths.size();
    }
    std::sort(lines.begin(), lines.end());
    std::ofstream out(argv[4]);
    for (const std::string& line : lines)
        out << line << '\n';
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds %.4f\ngroups %zu\nfiles %zu\nmaxrss_kb %ld\n", best, lines.size(), files, usage.ru_maxrss);
    return 0;
}
