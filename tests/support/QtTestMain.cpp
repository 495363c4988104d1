// Test entry point of the areas that make widgets: one QApplication on the test thread (offscreen
// unless the caller chose a platform), which is the main thread; tests drain the main queue
// themselves.
#include <QApplication>

#include "tests/support/ChildRun.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (auto status = childrun::runRequested()) return *status;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
