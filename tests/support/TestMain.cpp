// Test entry point: the test thread is the main thread, and tests drain the main queue themselves.
#include "tests/support/ChildRun.hpp"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (auto status = childrun::runRequested()) return *status;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
