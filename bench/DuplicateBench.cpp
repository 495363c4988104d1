// The duplicate scan of one folder, as the module screens start it: the scan on a worker, its
// reports drained on the main thread. Prints the best wall time of a few warm runs, the groups
// found, the process's peak resident memory and the digest lanes' path it took (TIDVEL_DIGEST_LANES
// picks another), and writes the groups, one a line (the URL texts
// of a group's rows sorted and joined by tabs, the lines in the module's order; a URL text holds
// no tab or line break), for bench/duplicate_rounds.py to decode and set beside the peers' groups.
// The texts are written as the rows hold them, so decoding them is not counted in the scan's
// process.
//
//     DuplicateBench BUNDLE FOLDER RUNS GROUPS-FILE

#include "app/AppModuleService.hpp"
#include "app/Duplicate/DigestLanes.hpp"
#include "app/Duplicate/DuplicateService.hpp"
#include "bench/ScanBench.hpp"
#include "platform/dispatch/MainQueue.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The process's CPU time so far, user and system, in seconds.
double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto of = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return of(usage.ru_utime) + of(usage.ru_stime);
}

// A figure of the process's memory now, as the kernel counts it: "VmRSS" for all it holds,
// "RssAnon" for what it allocated, "RssFile" for the pages of its program and libraries.
long residentKb(const std::string& figure = "VmRSS") {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(figure + ":")) return std::atol(line.c_str() + figure.size() + 1);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!scanbench::openBundle(argc, argv, 5, "DuplicateBench", "BUNDLE FOLDER RUNS GROUPS-FILE")) return 2;
    DuplicateService::setPath(argv[2]);
    DuplicateService::size = 0;
    const int runs = std::max(1, std::atoi(argv[3]));
    MainQueue::drain();
    AppModuleService::appModules();

    // The stage texts mark when the listing and the comparing end, as the main queue hears them.
    double best = 1e9, listed = 0, compared = 0;
    long listedKb = 0, comparedKb = 0;
    // CPU time of the last run's stages: listing, comparing, making and publishing the rows.
    double cpuListing = 0, cpuComparing = 0, cpuPublishing = 0;
    for (int run = 0; run < runs; ++run) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto listedAt = start, comparedAt = start;
        const double cpuAtStart = cpuSeconds();
        double cpuListed = cpuAtStart, cpuCompared = cpuAtStart;
        const auto progress = [&](const std::string& text, std::int64_t) {
            if (text == "Analyzing Data") {
                listedAt = Clock::now();
                listedKb = residentKb();
                cpuListed = cpuSeconds();
            }
            if (text == "Collating data") {
                comparedAt = Clock::now();
                comparedKb = residentKb();
                cpuCompared = cpuSeconds();
            }
        };
        scanbench::scanOnce(DuplicateService::scan, progress, std::chrono::minutes(10));
        cpuListing = cpuListed - cpuAtStart;
        cpuComparing = cpuCompared - cpuListed;
        cpuPublishing = cpuSeconds() - cpuCompared;
        const auto seconds = [](auto from, auto to) {
            return std::chrono::duration<double>(to - from).count();
        };
        if (seconds(start, Clock::now()) < best) {
            best = seconds(start, Clock::now());
            listed = seconds(start, listedAt);
            compared = seconds(listedAt, comparedAt);
        }
    }
    // Written group by group, so the process's peak memory is the scan's and not the listing's.
    std::ofstream out(argv[4]);
    std::size_t groups = 0, files = 0;
    for (const Category& c : *AppModuleService::appModules()[DuplicateService::moduleIndex].categories) {
        std::vector<std::string> paths;
        for (const auto& row : c.files)
            paths.push_back(row->url.absoluteString());
        std::sort(paths.begin(), paths.end());
        for (std::size_t i = 0; i < paths.size(); ++i)
            out << (i ? "\t" : "") << paths[i];
        out << '\n';
        ++groups;
        files += paths.size();
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds %.4f\nlisting %.4f\ncomparing %.4f\ngroups %zu\nfiles %zu\nmaxrss_kb %ld\n", best,
                listed, compared, groups, files, usage.ru_maxrss);
    std::printf(
        "resident_kb listed %ld compared %ld published %ld (allocated %ld, program and libraries %ld)\n",
        listedKb, comparedKb, residentKb(), residentKb("RssAnon"), residentKb("RssFile"));
    std::printf("cpu_seconds listing %.3f comparing %.3f publishing %.3f\n", cpuListing, cpuComparing,
                cpuPublishing);
    std::printf("digest_lanes %s\n", DigestLanes::name(DigestLanes::path()));
    // The groups stay in memory as the application keeps them after a scan: taking the module
    // table apart at exit is no part of the scan, and would be counted in its CPU time.
    out.close();
    std::fflush(stdout);
    std::_Exit(0);
}
