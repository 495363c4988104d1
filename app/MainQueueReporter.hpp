#pragma once
// How a scan running off the main queue reports: each progress or percent report is posted to
// the main queue as its own work item, in the order made; the closures are shared by the posts,
// not copied per post. An empty closure posts nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class MainQueueReporter {
public:
    using Progress = std::function<void(const std::string& path, std::int64_t size)>;
    using ShowPercent = std::function<void(float)>;

    explicit MainQueueReporter(const Progress& progress, const ShowPercent& showPercent = {});

    void progress(std::string path, std::int64_t size) const;
    void percent(float step) const;

private:
    std::shared_ptr<const Progress> progress_;
    std::shared_ptr<const ShowPercent> showPercent_;
};
