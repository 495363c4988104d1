#pragma once
// Shared by the browser-cleaner tests: the Privacy categories filled from the fixture stores by
// the readers, ticks set the way the screens set them, and a cleaner run off the main queue while
// the test thread serves the main queue, as the application does.

#include "app/AppModuleService.hpp"
#include "app/Privacy/PrivacyFolderInfo.hpp"
#include "app/Privacy/PrivacyService.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/ModuleTableSupport.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <utility>

namespace cleaning {

inline Category& category(std::int64_t ci) {
    return (*moduletable::table()[PrivacyService::moduleIndex].categories)[static_cast<std::size_t>(ci)];
}

// Reads the browser's stores into its category, nothing ticked.
inline Category& scanned(std::int64_t ci) {
    PrivacyService::KindRows rows = ci == 0   ? PrivacyFolderInfo::getChromeInfoList(nullptr)
                                    : ci == 1 ? PrivacyFolderInfo::getFireFoxInfoList(nullptr)
                                              : PrivacyFolderInfo::getSafariInfoList(nullptr);
    MainQueue::drain();
    Category& c = category(ci);
    c.files.clear();
    c.state = 0;
    PrivacyService::updateModule(rows, ci == 0 ? "chrome" : ci == 1 ? "firefox" : "safari");
    return c;
}

inline std::shared_ptr<FolderInfo> kindRow(Category& c, PrivacyService::BowserList kind) {
    for (const auto& row : c.files)
        if (row->name == PrivacyService::rawValue(kind)) return row;
    return nullptr;
}

// Ticks the records at the positions (every record when none are given) and marks the levels above.
inline void tick(Category& c, const std::shared_ptr<FolderInfo>& row, std::set<std::size_t> positions = {}) {
    for (std::size_t i = 0; i < row->children.size(); ++i)
        row->children[i]->checked = positions.empty() || positions.count(i) ? 1 : 0;
    row->checked = positions.empty() ? 1 : AppModuleService::calculateParentState(row->children);
    c.state = AppModuleService::calculateParentState(c.files);
}

inline std::pair<std::int64_t, std::int64_t>
run(const std::function<std::pair<std::int64_t, std::int64_t>()>& clean) {
    std::atomic<bool> finished{false};
    std::pair<std::int64_t, std::int64_t> result;
    std::thread worker([&] {
        result = clean();
        finished = true;
    });
    MainQueue::drainUntil([&] { return finished.load(); }, std::chrono::seconds(120));
    worker.join();
    MainQueue::drain();
    return result;
}

} // namespace cleaning
