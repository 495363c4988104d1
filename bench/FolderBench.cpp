// The file model's scanners on a generated tree, 200,000 files in 20,000 folders unless told.
//
//   FolderBench make-tree DIR [FILES]   lays the tree out (DIR must not exist yet): FILES files,
//                                       ten to a folder, a thousand folders to a top folder
//   FolderBench folder-size DIR    prints the folder total: "<bytes>"
//   FolderBench walk DIR           collects every entry with a pass-all filter: "<nodes> <bytes>"
//   FolderBench tree-memory DIR    keeps the 200,000 file nodes and prints "<peak MB> <nodes>"
//   FolderBench --benchmark_...    the same work under Google Benchmark, on $TIDVEL_BENCH_TREE
//
// The scripts in bench/ time these against du and find.

#include "app/FolderInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int foldersPerTop = 1000;
constexpr int filesPerFolder = 10;

bool writeFiles(const std::string& folder, unsigned& seed, std::size_t maxSize) {
    static std::vector<char> data(8192, 'x');
    for (int i = 0; i < filesPerFolder; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::size_t size = (seed >> 8) % maxSize;
        std::string path = folder + "/file " + std::to_string(i) + ".dat";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool ok = ::write(fd, data.data(), size) == static_cast<ssize_t>(size);
        ::close(fd);
        if (!ok) return false;
    }
    return true;
}

// Trees other than the default one hold smaller files, so a million of them stays light on disk.
int makeTree(const std::string& root, long files) {
    if (::mkdir(root.c_str(), 0755) != 0) {
        std::fprintf(stderr, "cannot make %s: %s\n", root.c_str(), std::strerror(errno));
        return 1;
    }
    const std::size_t maxSize = files == 200000 ? 8192 : 2048;
    unsigned seed = 42;
    long folders = std::max(1L, files / filesPerFolder);
    for (int a = 0; folders > 0; ++a) {
        std::string top = root + "/folder " + std::to_string(a);
        if (::mkdir(top.c_str(), 0755) != 0 || !writeFiles(top, seed, maxSize)) return 1;
        --folders;
        for (int b = 0; b < foldersPerTop - 1 && folders > 0; ++b, --folders) {
            std::string sub = top + "/sub" + std::to_string(b);
            if (::mkdir(sub.c_str(), 0755) != 0 || !writeFiles(sub, seed, maxSize)) return 1;
        }
    }
    return 0;
}

FolderUrl target(const std::string& root) {
    return FolderUrl(URL::fileURLWithPath(root, true).absoluteString());
}

ChildrenInfo walk(const std::string& root, bool filesOnly, std::int64_t& reported) {
    return FolderInfo::filesFromDirWithFilter(
        target(root), [&reported](const std::string&, std::int64_t size) { reported += size; }, [](float) {},
        [filesOnly](const URLResourceValues& v) {
            return filesOnly && v.isDirectory.value_or(false) ? FilterType::SkipSelf : FilterType::NoSkip;
        });
}

// The walk on the calling thread, then the main queue runs the reports it posted: the work of
// the call, as the scanners define it.
ChildrenInfo collect(const std::string& root, bool filesOnly) {
    std::int64_t reported = 0;
    ChildrenInfo result = walk(root, filesOnly, reported);
    MainQueue::drain();
    if (reported != result.totalSize) std::fprintf(stderr, "reports do not add up\n");
    return result;
}

// As a scan runs in the application: the walk on the global queue while the main queue runs the
// reports as they come, so what is measured is the tree, not a backlog of reports.
ChildrenInfo collectAsAScan(const std::string& root, bool filesOnly) {
    std::int64_t reported = 0;
    ChildrenInfo result;
    std::atomic<bool> walked{false};
    DispatchQueue::global().async([&] {
        result = walk(root, filesOnly, reported);
        walked = true;
    });
    MainQueue::drainUntil([&] { return walked.load(); }, std::chrono::hours(1));
    MainQueue::drain();
    if (reported != result.totalSize) std::fprintf(stderr, "reports do not add up\n");
    return result;
}

long peakMegabytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_maxrss + 1023) / 1024;
}

std::string benchTree() {
    const char* tree = std::getenv("TIDVEL_BENCH_TREE");
    return tree ? tree : "";
}

void BM_getFolderSize(benchmark::State& state) {
    URL url = URL::fileURLWithPath(benchTree(), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(FolderInfo::getFolderSize(url));
}
BENCHMARK(BM_getFolderSize)->Unit(benchmark::kMillisecond);

void BM_filesFromDirWithFilter(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(collect(benchTree(), false).totalSize);
}
BENCHMARK(BM_filesFromDirWithFilter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "make-tree") return makeTree(argv[2], std::atol(argv[3]));
    if (argc == 3) {
        std::string mode = argv[1];
        std::string root = argv[2];
        if (mode == "make-tree") return makeTree(root, 200000);
        if (mode == "folder-size") {
            std::printf("%lld\n",
                        static_cast<long long>(FolderInfo::getFolderSize(URL::fileURLWithPath(root, true))));
            return 0;
        }
        if (mode == "walk") {
            ChildrenInfo all = collect(root, false);
            std::printf("%zu %lld\n", all.children.size(), static_cast<long long>(all.totalSize));
            return 0;
        }
        if (mode == "tree-memory") {
            ChildrenInfo files = collectAsAScan(root, true);
            std::printf("%ld %zu\n", peakMegabytes(), files.children.size());
            return 0;
        }
    }
    if (benchTree().empty()) {
        std::fprintf(stderr,
                     "usage: %s make-tree|folder-size|walk|tree-memory DIR, or set TIDVEL_BENCH_TREE\n",
                     argv[0]);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
