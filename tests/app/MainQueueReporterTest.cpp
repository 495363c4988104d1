#include "app/MainQueueReporter.hpp"

#include "platform/dispatch/MainQueue.hpp"

#include <chrono>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(MainQueueReporterTest, ReportsFromAWorkerArriveOnTheMainQueueInTheirOrder) {
    MainQueue::drain();
    std::vector<std::string> heard;
    const MainQueueReporter report(
        [&](const std::string& path, std::int64_t size) {
            heard.push_back(path + " " + std::to_string(size));
        },
        [&](float step) { heard.push_back("step " + std::to_string(step)); });
    std::thread worker([&] {
        report.progress("/a", 1);
        report.percent(0.5f);
        report.progress("/b", 2);
    });
    worker.join();
    EXPECT_TRUE(heard.empty()) << "nothing runs before the main queue does";
    MainQueue::drain();
    EXPECT_EQ(heard, (std::vector<std::string>{"/a 1", "step 0.500000", "/b 2"}));
}

TEST(MainQueueReporterTest, AnEmptyClosureHearsNothingAndTheOtherStillHears) {
    MainQueue::drain();
    std::vector<float> steps;
    const MainQueueReporter percentOnly({}, [&](float step) { steps.push_back(step); });
    percentOnly.progress("/ignored", 5);
    percentOnly.percent(1.0f);
    const MainQueueReporter neither({});
    neither.progress("/ignored", 5);
    neither.percent(1.0f);
    MainQueue::drain();
    EXPECT_EQ(steps, std::vector<float>{1.0f});
}

namespace {

// Every report as "<tag>:<path>" or "<tag>%<step>", in the order the main queue ran them.
struct Log {
    std::vector<std::string> lines;
    MainQueueReporter::Progress progress(const std::string& tag) {
        return [this, tag](const std::string& path, std::int64_t size) {
            EXPECT_TRUE(MainQueue::isMainThread());
            lines.push_back(tag + ":" + path + "=" + std::to_string(size));
        };
    }
    MainQueueReporter::ShowPercent percent(const std::string& tag) {
        return [this, tag](float step) { lines.push_back(tag + "%" + std::to_string(step)); };
    }
};

} // namespace

// Batches made inside one another on one thread share one queue, so the reports keep the order
// they were made in, and a stream of many reports takes few main-queue work items.
TEST(MainQueueReporterTest, ReportsOfNestedBatchesLeaveInTheOrderMade) {
    MainQueue::drain();
    Log log;
    std::vector<std::string> expected;
    {
        MainQueueReporter outer(log.progress("o"), log.percent("o"));
        for (int i = 0; i < 3000; ++i) {
            outer.progress("p" + std::to_string(i), i);
            expected.push_back("o:p" + std::to_string(i) + "=" + std::to_string(i));
            if (i % 1000 == 0) {
                MainQueueReporter inner(log.progress("i"));
                inner.progress("x", 1);
                expected.push_back("i:x=1");
                outer.percent(0.5f);
                expected.push_back("o%" + std::to_string(0.5f));
            }
        }
        outer.progress("", 7);
        expected.push_back("o:=7");
    }
    const int items = MainQueue::drain();
    EXPECT_EQ(log.lines, expected);
    EXPECT_LT(items, 100);
}

// A report after a quiet spell does not wait for the batch to fill or end.
TEST(MainQueueReporterTest, ALoneReportGoesOutAtOnce) {
    MainQueue::drain();
    Log log;
    MainQueueReporter batch(log.progress("a"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    batch.progress("first", 1);
    EXPECT_EQ(MainQueue::drain(), 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{"a:first=1"});
}

// Parts run at once, the slow first one last to finish, nested parts among them: the main queue
// still hears every part's reports in part order, as if the parts had run one after another.
TEST(MainQueueReporterTest, PartsReportInPartOrderWhateverOrderTheyFinishIn) {
    MainQueue::drain();
    Log log;
    std::vector<std::string> expected;
    constexpr std::size_t parts = 6;
    for (std::size_t p = 0; p < parts; ++p)
        for (int i = 0; i < 3; ++i) {
            expected.push_back("t:" + std::to_string(p) + "." + std::to_string(i) + "=0");
            if (p == 3 && i == 1)
                for (int n = 0; n < 4; ++n)
                    expected.push_back("n:" + std::to_string(n) + "=0");
        }
    expected.push_back("t:end=0");
    const auto progress = log.progress("t");
    const auto nested = log.progress("n");
    MainQueueReporter before(progress);
    MainQueueReporter::inOrder(parts, [&](std::size_t p) {
        MainQueueReporter batch(progress);
        for (int i = 0; i < 3; ++i) {
            // The earlier parts take longer, so the later ones finish first.
            std::this_thread::sleep_for(std::chrono::milliseconds(3 * (parts - p)));
            batch.progress(std::to_string(p) + "." + std::to_string(i), 0);
            if (p == 3 && i == 1)
                MainQueueReporter::inOrder(4, [&](std::size_t n) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2 * (4 - n)));
                    MainQueueReporter(nested).progress(std::to_string(n), 0);
                });
        }
    });
    before.progress("end", 0);
    before.flush();
    MainQueue::drain();
    EXPECT_EQ(log.lines, expected);
}
