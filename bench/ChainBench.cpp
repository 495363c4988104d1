// Drives one operation through the whole privileged chain for the shred and chain-delete
// benchmarks: ChainBench <build dir> delete|shred|shred-list <path>... (or @listfile). The chain
// is brought up first (Courier spawned, Warden installed and started), then the operation is timed
// from the hand-off to its `finished`; a shred-list puts the paths on the Shredder's list and is
// timed from the start of the run, the folders' walk included, to the list settled and the folders
// removed. TIDVEL_ROOT must name a scratch root; the caller sets it.

#include "app/CleanProtocol.hpp"
#include "app/FolderInfo.hpp"
#include "app/Shredder/ShredService.hpp"
#include "app/XPCUtil.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/launchd/Launchd.hpp"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// Lets the main thread sleep until an operation ends. The callbacks come from another thread, so
// they change the fields under m.
class Waiter : public DeleteFilesProgressProtocol {
public:
    void installFail(const std::string& error) override {
        std::lock_guard lock(m);
        // A failed installation brings no finished, so it must set done itself or wait would not
        // return. The text in failure tells the two endings apart.
        failure = error;
        done = true;
        cv.notify_all();
    }
    void processed(const std::string&, std::int64_t) override {
        std::lock_guard lock(m);
        ++count;
    }
    void finished(bool r, const std::vector<std::string>&) override {
        std::lock_guard lock(m);
        result = r;
        done = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock lock(m);
        // The predicate covers an end that came before the wait began, as well as spurious
        // wake-ups.
        cv.wait(lock, [&] { return done; });
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false, result = false;
    long count = 0;
    std::string failure;
};

// The Shredder's run, timed as the user meets it.
class RunWaiter : public CleanProtocol {
public:
    // The benchmark needs only the processed URLs, which settle takes, and the end of the run; the
    // other reports are ignored.
    void progress(const std::string&, std::int64_t) override {}
    void showPercent(float) override {}
    void done(bool, const std::vector<std::string>&, std::int64_t, std::int64_t) override {}
    void installErrorAndDeleteFile(const std::string&, std::int64_t, std::int64_t) override {}
    // Counts as an end, so that shredList does not sit out its full time limit.
    void installFail(const std::string&) override { finished(false, {}); }
    void processed(const std::string& url, std::int64_t) override {
        std::lock_guard lock(m);
        urls.insert(url);
    }
    void finished(bool, const std::vector<std::string>&) override {
        std::lock_guard lock(m);
        done_ = true;
    }
    bool ended() {
        std::lock_guard lock(m);
        return done_;
    }
    std::mutex m;
    std::set<std::string> urls;
    bool done_ = false;
};

// Fills the list before the clock starts. A path that the list refuses returns 1 before anything
// is shredded.
int shredList(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        const ShredService::Picked picked = ShredService::pickedItem(url);
        if (auto [added, message] = ShredService::addFileOrDict(picked.url); !added) {
            std::fprintf(stderr, "ChainBench: %s\n", message.c_str());
            return 1;
        }
    }
    auto w = std::make_shared<RunWaiter>();
    auto start = std::chrono::steady_clock::now();
    ShredService::shredWithDelegate(w);
    // Sleeping as Waiter::wait does would leave work posted to the main queue undone, so this
    // thread runs that queue until the run has ended, for an hour at most.
    MainQueue::drainUntil([&] { return w->ended(); }, std::chrono::hours(1));
    // Settling is part of the measured time, so the clock is read only after it.
    const ShredService::Outcome outcome = ShredService::settle(w->urls);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("seconds %.4f processed %lld result %s\n", seconds,
                static_cast<long long>(outcome.freedItems), outcome.left.empty() ? "true" : "false");
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: ChainBench <build dir> delete|shred <path>...|@list\n");
        return 64;
    }
    const std::string build = argv[1], mode = argv[2];
    std::vector<std::string> urls;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        // A list file holds one path per line, and blank lines are skipped. A path that itself
        // begins with @ has to be written as ./@name or put in a list file.
        if (a.front() == '@') {
            std::ifstream in(a.substr(1));
            for (std::string line; std::getline(in, line);)
                if (!line.empty()) urls.push_back(URL::fileURLWithPath(line).absoluteString());
        } else {
            urls.push_back(URL::fileURLWithPath(a).absoluteString());
        }
    }
    // Must come before the first use of XPCUtil, whose constructor reads the edition name from the
    // main bundle and aborts without it.
    Bundle::setMain(*Bundle::atPath(build + "/Tidvel.app"));
    pid_t launchd = ::fork();
    // The child becomes launchd; if that fails it leaves through _exit, so it neither goes on with
    // the benchmark nor flushes the parent's buffers.
    if (launchd == 0) {
        const std::string exe = build + "/launchd";
        ::execl(exe.c_str(), exe.c_str(), nullptr);
        ::_exit(127);
    }
    // The installation below needs launchd, which takes a moment to start answering.
    while (!Launchd::jobStatus("probe"))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // A delete of no items brings the chain up without touching a file, which keeps installation
    // out of the timing.
    auto warm = std::make_shared<Waiter>();
    FolderInfo::wardenDeleteFiles({}, warm);
    warm->wait();
    if (!warm->failure.empty()) {
        std::fprintf(stderr, "ChainBench: installation failed (%s)\n", warm->failure.c_str());
        return 1;
    }

    if (mode == "shred-list") {
        if (shredList(urls) != 0) return 1;
    } else {
        auto w = std::make_shared<Waiter>();
        auto start = std::chrono::steady_clock::now();
        // Every mode other than shred-list and shred runs as a delete, so a new mode needs its own
        // branch ahead of that one.
        if (mode == "shred")
            FolderInfo::wardenShredFiles(urls, w);
        else
            FolderInfo::wardenDeleteFiles(urls, w);
        w->wait();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("seconds %.4f processed %ld result %s\n", seconds, w->count,
                    w->result ? "true" : "false");
    }
    // _exit at the end does not flush stdio, so without this a result written to a pipe would be
    // lost.
    std::fflush(stdout);
    // Warden's pid is asked for while launchd is still running to give it. The test for a positive
    // pid matters because kill with 0 signals the whole process group.
    if (auto s = Launchd::jobStatus("com.korvan.Tidvel.Warden"); s && s->pid > 0) ::kill(s->pid, SIGTERM);
    ::kill(launchd, SIGTERM);
    ::waitpid(launchd, nullptr, 0);
    ::_exit(0);
}
