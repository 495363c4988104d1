// Test entry point: the test thread is the main thread, and tests drain the main queue themselves.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
