// The similar-image scan of a folder below TIDVEL_ROOT, as the module screens start it: the scan on
// a worker, its reports drained on the main thread. Prints the best wall time of a few warm runs
// and writes the groups found, one a line (the photos' names, sorted, blank-separated), for
// bench/similar.sh to set beside findimagedupes. Also makes the benchmark's photos.
//
//     SimilarScanBench make FOLDER SCENES     SCENES generated scenes, four photos of each
//     SimilarScanBench scan BUNDLE FOLDER RUNS GROUPS-FILE

#include "app/AppModuleService.hpp"
#include "app/Similar/SimilarService.hpp"
#include "bench/ScanBench.hpp"
#include "tests/support/GeneratedPhoto.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Four photos of one scene, 1 to 3 megapixels: the original, a smaller copy, a copy saved again
// at a lower quality, and a slightly brighter one.
void makeScene(const std::string& folder, int scene) {
    const unsigned seed = 1000u + static_cast<unsigned>(scene);
    const int w = 1600 + (scene % 5) * 100, h = w * 3 / 4; // 1.9 to 2.9 megapixels
    const std::string base = folder + "/scene" + std::to_string(scene);
    const GeneratedPhoto photo = GeneratedPhoto::render(seed, w, h);
    GeneratedPhoto::write(base + "-a.jpg", photo.jpeg(90));
    GeneratedPhoto::write(base + "-b.jpg", photo.jpeg(60));
    GeneratedPhoto::write(base + "-c.jpg", GeneratedPhoto::render(seed, 1200, 900).jpeg(88));
    GeneratedPhoto::write(base + "-d.jpg", GeneratedPhoto::render(seed, w, h, 4).jpeg(90));
}

int make(const std::string& folder, int scenes) {
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
        workers.emplace_back([&] {
            for (int s = next++; s < scenes; s = next++)
                makeScene(folder, s);
        });
    for (auto& w : workers)
        w.join();
    return 0;
}

std::string name(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

int scan(const char* bundlePath, const std::string& folder, int runs, const char* out) {
    if (!scanbench::openBundleAt(bundlePath, "SimilarScanBench")) return 2;
    SimilarService::setPath(folder);
    const double best = scanbench::bestScanSeconds(runs, SimilarService::scan, std::chrono::minutes(10));
    std::vector<std::string> lines;
    for (const Category& c : *AppModuleService::appModules()[SimilarService::moduleIndex].categories) {
        if (c.title == SimilarService::emptyCateName) continue;
        std::vector<std::string> names;
        for (const auto& row : c.files)
            names.push_back(name(row->url.path()));
        std::sort(names.begin(), names.end());
        std::string line;
        for (const auto& n : names)
            line += (line.empty() ? "" : " ") + n;
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::ofstream file(out);
    for (const auto& l : lines)
        file << l << '\n';
    std::printf("seconds %.4f\ngroups %zu\n", best, lines.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 4) return make(argv[2], std::atoi(argv[3]));
    if (mode == "scan" && argc == 6) return scan(argv[2], argv[3], std::atoi(argv[4]), argv[5]);
    std::fprintf(stderr,
                 "usage: SimilarScanBench make FOLDER SCENES | scan BUNDLE FOLDER RUNS GROUPS-FILE\n");
    return 2;
}
