#pragma once
// Tidvel's side of a module-clean test: the entry that ChainTest::runAsUser starts as a program
// of its own for the unprivileged user. It opens the bundle, scans and cleans as the application
// does, and says on one line of its own what went wrong; the test reads its exit status.

#include "app/Category.hpp"
#include "app/CleanProtocol.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "tests/e2e/CleanChain.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace cleanchain {

// The failure of one app side: its line on standard error, and the entry's exit status.
struct AppSideFailure {
    const char* side;
    int operator()(const std::string& why) const {
        std::fprintf(stderr, "%s: %s\n", side, why.c_str());
        return 1;
    }
};

// Opens the built bundle and runs a module's scan to its end from the global queue, as the
// dashboard does; "" once it ended, otherwise what went wrong.
template <class Scan> std::string openAndScan(Scan scan) {
    auto bundle = Bundle::atPath(TIDVEL_BUNDLE_DIR);
    if (!bundle) return "no bundle";
    Bundle::setMain(*bundle);
    MainQueue::drain();

    std::atomic<bool> scanned{false};
    DispatchQueue::global().async([&scanned, scan] { scan({}, {}, [&scanned] { scanned = true; }); });
    if (!MainQueue::drainUntil([&] { return scanned.load(); }, std::chrono::milliseconds(60000)))
        return "the scan did not end";
    return "";
}

// What the module table's ticks send to a clean: every ticked file once, however many categories
// list it, and what stays.
struct Ticks {
    std::set<std::string> gone;
    std::set<std::string> kept;
    std::int64_t goneBytes = 0;
    bool rootOwned = false; // a ticked item belongs to root, so only Warden can remove it

    static Ticks of(const std::vector<Category>& categories) {
        Ticks t;
        for (const Category& c : categories)
            for (const auto& row : c.files) {
                if (row->checked != 1 || !t.gone.insert(row->url.path()).second) continue;
                t.goneBytes += row->size;
                struct stat st {};
                if (::lstat(row->url.path().c_str(), &st) == 0 && st.st_uid == 0) t.rootOwned = true;
            }
        for (const Category& c : categories)
            for (const auto& row : c.files)
                if (!t.gone.count(row->url.path())) t.kept.insert(row->url.path());
        return t;
    }
};

using Clean = bool (*)(std::shared_ptr<CleanProtocol>);

// Runs a module's clean from the main queue to its end; "" when it removed all it was sent.
inline std::string runClean(Clean clean, std::shared_ptr<CleanRecorder>* report = nullptr) {
    auto recorder = std::make_shared<CleanRecorder>();
    if (report) *report = recorder;
    DispatchQueue::main().async([recorder, clean] { clean(recorder); });
    if (!MainQueue::drainUntil([&] { return recorder->ended; }, std::chrono::milliseconds(120000)))
        return "the clean did not end";
    if (!recorder->installError.empty()) return "Warden: " + recorder->installError;
    if (!recorder->result) return std::to_string(recorder->errorFiles.size()) + " items were not removed";
    return "";
}

// Runs the clean of the ticks: it frees exactly their count and bytes, what was ticked is gone
// from the disk and all else is still there.
inline std::string cleanTicked(Clean clean, const Ticks& ticks) {
    std::shared_ptr<CleanRecorder> report;
    if (auto why = runClean(clean, &report); !why.empty()) return why;
    if (report->number != static_cast<std::int64_t>(ticks.gone.size()))
        return "freed " + std::to_string(report->number) + " items of " + std::to_string(ticks.gone.size());
    if (report->size != ticks.goneBytes) return "freed bytes differ from the ticked bytes";
    for (const auto& p : ticks.gone)
        if (onDisk(p)) return "still on disk: " + p;
    for (const auto& p : ticks.kept)
        if (!onDisk(p)) return "removed although not ticked: " + p;
    return "";
}

// After a clean the table keeps only rows that were not ticked, and none of a removed file.
inline std::string stillListed(const std::vector<Category>& categories, const Ticks& ticks) {
    for (const Category& c : categories)
        for (const auto& row : c.files)
            if (row->checked == 1 || ticks.gone.count(row->url.path()))
                return "a cleaned row stayed in the table: " + row->url.path();
    return "";
}

} // namespace cleanchain
