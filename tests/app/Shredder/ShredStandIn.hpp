#pragma once
// Stands in for Warden's shred: takes each list on a queue of its own and, unless told to fail an
// entry, removes each file the way a shred ends, reporting it processed; then the one final report.
// It keeps every list it was handed, with the stamps sent beside it.

#include "app/Shredder/ShredService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/URL.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

class ShredStandIn {
public:
    explicit ShredStandIn(std::set<std::string> failing = {}) : failing_(std::move(failing)) {
        ShredService::setWardenShredFiles([this](const std::vector<std::string>& urls,
                                                 const std::vector<std::string>& stamps,
                                                 const std::shared_ptr<DeleteFilesProgressProtocol>& d) {
            {
                std::lock_guard lock(mutex_);
                lists_.push_back(urls);
                stampLists_.push_back(stamps);
            }
            queue_.async([this, urls, d] {
                std::vector<std::string> failed;
                for (const std::string& url : urls) {
                    if (failing_.count(url) || ::unlink(URL::string(url)->path().c_str()) != 0) {
                        failed.push_back(url);
                        continue;
                    }
                    d->processed(url, 0);
                }
                d->finished(failed.empty(), failed);
            });
        });
    }
    ~ShredStandIn() {
        ShredService::setWardenShredFiles(nullptr);
        queue_.sync([] {});
    }
    ShredStandIn(const ShredStandIn&) = delete;
    ShredStandIn& operator=(const ShredStandIn&) = delete;

    std::vector<std::vector<std::string>> sent() {
        std::lock_guard lock(mutex_);
        return lists_;
    }
    // Each entry of the last list with the stamp sent beside it.
    std::map<std::string, std::string> lastStamps() {
        std::lock_guard lock(mutex_);
        std::map<std::string, std::string> out;
        if (lists_.empty()) return out;
        for (std::size_t i = 0; i < lists_.back().size(); ++i)
            out[lists_.back()[i]] = i < stampLists_.back().size() ? stampLists_.back()[i] : "";
        return out;
    }

private:
    std::set<std::string> failing_;
    std::mutex mutex_;
    std::vector<std::vector<std::string>> stampLists_;
    std::vector<std::vector<std::string>> lists_;
    DispatchQueue queue_{"test-shred"};
};
