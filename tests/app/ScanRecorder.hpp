#pragma once
// Records the progress and percent reports of a scan in the order the main queue runs them, and
// checks that none has run before the test drains the queue.

#include "app/FolderInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/URL.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct ScanRecorder {
    struct Event {
        std::string path; // "%" for a percent step
        std::int64_t size = 0;
        float step = 0;
        bool onMain = false;
    };
    std::shared_ptr<std::vector<Event>> events = std::make_shared<std::vector<Event>>();

    FolderInfo::Progress progress() const {
        return [e = events](const std::string& path, std::int64_t size) {
            e->push_back({path, size, 0, MainQueue::isMainThread()});
        };
    }
    FolderInfo::ShowPercent percent() const {
        return [e = events](float step) { e->push_back({"%", 0, step, MainQueue::isMainThread()}); };
    }
    // Runs what the scan posted; every report must have been posted, not called in place.
    const std::vector<Event>& drained() const {
        MainQueue::drain();
        for (const Event& e : *events)
            EXPECT_TRUE(e.onMain) << e.path;
        return *events;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const Event& e : drained())
            out.push_back(e.path);
        return out;
    }
};

inline std::string fileURL(const std::filesystem::path& p, bool isDirectory) {
    return URL::fileURLWithPath(p.string(), isDirectory).absoluteString();
}

inline std::vector<std::string> names(const FolderInfo::NodeList& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes)
        out.push_back(n->name);
    return out;
}

inline std::vector<std::int64_t> sizes(const FolderInfo::NodeList& nodes) {
    std::vector<std::int64_t> out;
    for (const auto& n : nodes)
        out.push_back(n->size);
    return out;
}

inline std::vector<std::int64_t> positions(const FolderInfo::NodeList& nodes) {
    std::vector<std::int64_t> out;
    for (const auto& n : nodes)
        out.push_back(n->findex);
    return out;
}
