#include "app/MainQueueReporter.hpp"

#include "platform/dispatch/MainQueue.hpp"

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
