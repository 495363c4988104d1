// One pair of runs: a module clean of many ticked files, then `rm -rf` of the same tree made anew,
// watching how far the main queue falls behind while the clean reports every file to it. Prints
// one "pair:" line with both times; bench/clean.sh runs the pairs and takes the median.

#include "app/AppModuleService.hpp"
#include "app/CleanProtocol.hpp"
#include "app/FolderInfo.hpp"
#include "app/ModuleCleanService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
extern char** environ;

namespace {

constexpr int kFolders = 100;

void makeTree(const fs::path& top, int files) {
    const int perFolder = files / kFolders;
    for (int f = 0; f < kFolders; ++f) {
        fs::path folder = top / ("folder" + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < perFolder; ++i) {
            std::ofstream out(folder / ("file" + std::to_string(i) + ".cache"), std::ios::binary);
            out << "0123456789abcdef";
        }
    }
    ::sync();
}

std::size_t regularFilesUnder(const fs::path& top) {
    std::error_code ec;
    if (!fs::exists(top, ec)) return 0;
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(top, ec); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) ++n;
    return n;
}

// A ticked row as a scan lists it, with what the clean checks before it removes the item.
std::shared_ptr<FolderInfo> listedRow(std::int64_t findex, const fs::path& path, bool folder) {
    const URL url = URL::fileURLWithPath(path.string(), folder);
    std::optional<URLResourceValues> values = url.resourceValues(FolderInfo::listingKeys());
    if (!values) {
        std::fprintf(stderr, "CleanBench: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return FolderInfo::fromResourceValues(findex, *values, ImageHandle(), 16, ColorState::white(), url, 1);
}

// The rows a scan of the tree would give: one category per folder, every file a ticked row.
std::vector<Category> rowsOf(const fs::path& top) {
    std::vector<Category> categories;
    for (int f = 0; f < kFolders; ++f) {
        Category c;
        c.state = 1;
        std::vector<fs::path> paths;
        for (const auto& e : fs::directory_iterator(top / ("folder" + std::to_string(f))))
            paths.push_back(e.path());
        std::sort(paths.begin(), paths.end());
        for (std::size_t i = 0; i < paths.size(); ++i)
            c.files.push_back(listedRow(static_cast<std::int64_t>(i), paths[i], false));
        categories.push_back(std::move(c));
    }
    return categories;
}

// The rows of a cache scan: one category, every folder a ticked row removed whole.
std::vector<Category> folderRowsOf(const fs::path& top) {
    Category c;
    c.state = 1;
    for (int f = 0; f < kFolders; ++f) {
        c.files.push_back(listedRow(f, top / ("folder" + std::to_string(f)), true));
    }
    return {c};
}

class Screen : public CleanProtocol {
public:
    void progress(const std::string&, std::int64_t) override { ++progresses; }
    void showPercent(float) override {}
    void done(bool r, const std::vector<std::string>&, std::int64_t n, std::int64_t) override {
        result = r;
        number = n;
        ended = true;
    }
    void installErrorAndDeleteFile(const std::string&, std::int64_t, std::int64_t) override { ended = true; }
    void installFail(const std::string&) override {}
    void processed(const std::string&, std::int64_t) override {}
    void finished(bool, const std::vector<std::string>&) override {}

    std::int64_t progresses = 0;
    std::int64_t number = 0;
    bool result = false;
    std::atomic<bool> ended{false};
};

// Drives the main queue on a thread of its own, as the GUI thread does, and records the largest
// number of closures waiting at once.
class MainDriver {
public:
    MainDriver() {
        thread_ = std::thread([this] {
            MainQueue::bind([this] {
                const long pending = ++posted_ - ran_.load();
                long peak = peak_.load();
                while (pending > peak && !peak_.compare_exchange_weak(peak, pending)) {
                }
                std::lock_guard guard(mutex_);
                cv_.notify_one();
            });
            bound_ = true;
            while (!stop_) {
                {
                    std::unique_lock lock(mutex_);
                    cv_.wait_for(lock, std::chrono::milliseconds(5),
                                 [this] { return stop_ || posted_ > ran_; });
                }
                while (MainQueue::runOne())
                    ++ran_;
            }
            MainQueue::unbind();
        });
        while (!bound_)
            std::this_thread::yield();
    }
    ~MainDriver() {
        stop_ = true;
        cv_.notify_one();
        thread_.join();
    }
    long peak() const { return peak_; }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<long> posted_{0}, ran_{0}, peak_{0};
    std::atomic<bool> stop_{false}, bound_{false};
};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: CleanBench FILES BUNDLE [files|folders]\n");
        return 2;
    }
    const int files = std::atoi(argv[1]);
    const bool folderRows = argc > 3 && std::string(argv[3]) == "folders";
    // The module table comes from the built bundle.
    std::optional<Bundle> bundle = Bundle::atPath(argv[2]);
    if (!bundle) return 2;
    Bundle::setMain(*bundle);
    char pattern[] = "/tmp/tidvel-clean-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path work = pattern;
    AppModuleService::appModules();
    const fs::path tree = work / "tree";

    makeTree(tree, files);
    AppModuleService::appModules()[2].categories = folderRows ? folderRowsOf(tree) : rowsOf(tree);
    auto screen = std::make_shared<Screen>();
    long peak = 0;
    std::chrono::steady_clock::duration ours{};
    {
        MainDriver driver;
        const auto start = std::chrono::steady_clock::now();
        // The clean starts on the main thread, as a button's action does.
        DispatchQueue::main().async([&] { ModuleCleanService::cleanModule(2, screen); });
        while (!screen->ended)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ours = std::chrono::steady_clock::now() - start;
        peak = driver.peak();
    }
    const std::size_t leftByUs = regularFilesUnder(tree);
    const std::int64_t cleaned = screen->number;

    fs::remove_all(tree);
    makeTree(tree, files);
    // Both sides start from a tree that has just been listed once.
    const std::size_t rmTreeFiles = regularFilesUnder(tree);
    const auto rmStart = std::chrono::steady_clock::now();
    pid_t pid = 0;
    std::string target = tree.string();
    char* args[] = {const_cast<char*>("rm"), const_cast<char*>("-rf"), target.data(), nullptr};
    if (::posix_spawnp(&pid, "rm", nullptr, nullptr, args, environ) != 0) return 1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto rm = std::chrono::steady_clock::now() - rmStart;
    const std::size_t leftByRm = regularFilesUnder(tree);
    fs::remove_all(work);

    const bool same = leftByUs == 0 && leftByRm == 0 && cleaned == (folderRows ? kFolders : files) &&
                      rmTreeFiles == static_cast<std::size_t>(files) && screen->result;
    if (!same) {
        std::printf("clean: results differ (ours removed %lld of %d and left %zu, rm -rf left %zu)\n",
                    static_cast<long long>(cleaned), files, leftByUs, leftByRm);
        return 1;
    }
    std::printf("pair: ours %.3f rm %.3f progress %lld peak %ld\n", seconds(ours), seconds(rm),
                static_cast<long long>(screen->progresses), peak);
    return 0;
}
