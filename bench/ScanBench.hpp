#pragma once
// What the scan benchmarks share: the bundle named first on the command line, and the best wall
// time of a few warm runs of a module's scan, started on a worker as the module screens start it
// with its reports drained on the main thread.

#include "app/AppModuleService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace scanbench {

using Progress = std::function<void(const std::string&, std::int64_t)>;

// Opens the bundle at `path` as the main one; false after saying why on standard error.
inline bool openBundleAt(const char* path, const char* program) {
    auto bundle = Bundle::atPath(path);
    if (!bundle) {
        std::fprintf(stderr, "%s: no bundle at %s\n", program, path);
        return false;
    }
    Bundle::setMain(*bundle);
    return true;
}

// Opens the bundle of argv[1] as the main one once at least `needed` arguments are given;
// false after saying why on standard error.
inline bool openBundle(int argc, char** argv, int needed, const char* program, const char* usage) {
    if (argc < needed) {
        std::fprintf(stderr, "usage: %s %s\n", program, usage);
        return false;
    }
    return openBundleAt(argv[1], program);
}

// One scan of a module, started on a worker, its reports drained on this thread until it ends.
template <class Scan>
void scanOnce(Scan scan, const Progress& progress = {},
              std::chrono::milliseconds limit = std::chrono::minutes(5)) {
    std::atomic<bool> finished{false};
    const Progress told = progress ? progress : Progress([](const std::string&, std::int64_t) {});
    DispatchQueue::global().async([&finished, scan, told] {
        scan(
            told, [](float) {}, [&finished] { finished = true; });
    });
    MainQueue::drainUntil([&] { return finished.load(); }, limit);
}

// The best wall seconds of `runs` runs of `work`, each followed by `untimed`.
template <class Work> double bestSeconds(int runs, Work work, const std::function<void()>& untimed = {}) {
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
        if (untimed) untimed();
    }
    return best;
}

// The best wall seconds of `runs` scans of a module (the module table read beforehand, as the
// application has it when a scan starts).
template <class Scan>
double bestScanSeconds(int runs, Scan scan, std::chrono::milliseconds limit = std::chrono::minutes(5)) {
    MainQueue::drain();
    AppModuleService::appModules();
    return bestSeconds(runs, [scan, limit] { scanOnce(scan, {}, limit); });
}

} // namespace scanbench
