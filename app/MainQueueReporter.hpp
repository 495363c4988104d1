#pragma once
// How a scan running off the main queue reports: progress and percent reports reach the main
// queue in the order made, a batch at a time rather than one work item each, since a walk makes a
// report per entry and a work item, a closure and a copy of the path per report cost more than
// the entry itself. An empty closure takes no reports.
//
// The reports of every reporter on one thread wait in one queue, so they leave in the order they
// were made whichever reporter made them. A report that follows a quiet spell goes out at once;
// the rest of a stream goes out when the queue is long, when its first report is a few
// milliseconds old, when a reporter made on this thread is flushed or goes, and when the thread
// ends, so the screens stay current. A reporter used on another thread than the one that made it
// posts each report at once. Inside inOrder() a part's reports wait for the parts before it, so
// work split over threads reports exactly as the same work done one part after another would.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class MainQueueReporter {
public:
    using Progress = std::function<void(const std::string& path, std::int64_t size)>;
    using ShowPercent = std::function<void(float)>;

    explicit MainQueueReporter(const Progress& progress, const ShowPercent& showPercent = {});
    ~MainQueueReporter();
    MainQueueReporter(const MainQueueReporter&) = delete;
    MainQueueReporter& operator=(const MainQueueReporter&) = delete;

    // The path is taken over: a caller that needs it no more moves it in.
    void progress(std::string path, std::int64_t size) const;
    void percent(float step) const;
    // Posts what is pending on this thread now.
    void flush() const;

    // Runs part(0) … part(count - 1), on the calling thread and the global queue at once; returns
    // when all are done. Reports the parts make reach the main queue in part order.
    static void inOrder(std::size_t count, const std::function<void(std::size_t)>& part);

    struct Pending;
    struct Sequence;

private:
    // Whether reports wait in this thread's queue, or go at once with what waits there.
    bool batched() const;

    std::shared_ptr<const Progress> progress_;
    std::shared_ptr<const ShowPercent> showPercent_;
    std::thread::id owner_;
};
