// The Privacy scan of the browsers' stores below TIDVEL_ROOT, as the screens start it: the scan on
// a worker, its reports drained on the main thread. Prints the best wall time of a few warm runs
// and the record rows of each browser's kinds, for bench/privacy-scan.sh to set beside sqlite3.
//
//     PrivacyScanBench BUNDLE [RUNS]

#include "app/AppModuleService.hpp"
#include "app/PrivacyService.hpp"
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
        std::fprintf(stderr, "usage: PrivacyScanBench BUNDLE [RUNS]\n");
        return 2;
    }
    auto bundle = Bundle::atPath(argv[1]);
    if (!bundle) {
        std::fprintf(stderr, "PrivacyScanBench: no bundle at %s\n", argv[1]);
        return 2;
    }
    Bundle::setMain(*bundle);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    MainQueue::drain();
    AppModuleService::appModules();

    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        std::atomic<bool> finished{false};
        auto start = std::chrono::steady_clock::now();
        DispatchQueue::global().async([&finished] {
            PrivacyService::scan([](const std::string&, std::int64_t) {}, [](float) {},
                                 [&finished] { finished = true; });
        });
        MainQueue::drainUntil([&] { return finished.load(); }, std::chrono::minutes(5));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    std::printf("seconds %.4f\n", best);
    const char* browsers[] = {"chrome", "firefox", "safari"};
    const auto& categories = *AppModuleService::appModules()[PrivacyService::moduleIndex].categories;
    for (std::size_t ci = 0; ci < 3 && ci < categories.size(); ++ci)
        for (const auto& row : categories[ci].files)
            std::printf("rows %s %s %zu\n", browsers[ci], row->name.c_str(), row->children.size());
    return 0;
}
