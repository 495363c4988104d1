/*
 * Checks that blocks queued on the main dispatch queue from a second thread run on the bound GUI
 * thread, in posting order, once Qt's events are processed.
 */
#include "platform/appkit/GuiMainQueue.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(GuiMainQueue, PostsRunInOrderOnTheGuiThread) {
    GuiMainQueue::bind();
    std::vector<int> order;
    std::atomic<bool> onGuiThread{true};
    const auto gui = std::this_thread::get_id();
    std::thread poster([&] {
        for (int i = 0; i < 5; ++i) {
            DispatchQueue::main().async([&, i] {
                if (std::this_thread::get_id() != gui) onGuiThread = false;
                order.push_back(i);
            });
        }
    });
    poster.join();
    QElapsedTimer timer;
    timer.start();
    // The blocks run while events are processed here; the five-second limit turns a lost block
    // into a failed comparison, not a hang.
    while (order.size() < 5 && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    GuiMainQueue::unbind();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(onGuiThread);
}
