#pragma once
// A scan's progress and percent reports, posted to the main queue a batch at a time instead of
// one work item each, in the order they were made. A walk makes a report per entry; a work item,
// a closure and a copy of the path per report cost more than the entry itself.
//
// The reports of all batches on one thread wait in one queue, so they leave in the order they
// were made whichever batch made them. A report that follows a quiet spell goes out at once; the
// rest of a stream goes out when the queue is long, when its first report is a few milliseconds
// old, and when a batch is flushed or destroyed, so the screens stay current. Inside inOrder() a
// part's reports wait for the parts before it, so work split over threads reports exactly as the
// same work done one part after another would.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ReportBatch {
public:
    using Progress = std::function<void(const std::string& path, std::int64_t size)>;
    using ShowPercent = std::function<void(float)>;

    // Empty callbacks take no reports.
    explicit ReportBatch(const Progress& progress, const ShowPercent& showPercent = {});
    ~ReportBatch();
    ReportBatch(const ReportBatch&) = delete;
    ReportBatch& operator=(const ReportBatch&) = delete;

    // The path is taken over: a caller that needs it no more moves it in.
    void progress(std::string path, std::int64_t size);
    void percent(float step);
    // Posts what is pending on this thread now.
    void flush();

    // Runs part(0) … part(count - 1), on the calling thread and the global queue at once; returns
    // when all are done. Reports the parts make reach the main queue in part order.
    static void inOrder(std::size_t count, const std::function<void(std::size_t)>& part);

    struct Pending;
    struct Sequence;

private:
    std::shared_ptr<const Progress> progress_;
    std::shared_ptr<const ShowPercent> showPercent_;
};
