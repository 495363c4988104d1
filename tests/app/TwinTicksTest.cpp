#include "app/TwinTicks.hpp"

#include "app/LargeAndOldFile/LargeAndOldFileService.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/ModuleTableSupport.hpp"
#include "tests/support/BusyGlobalQueue.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace moduletable;

namespace {

constexpr std::int64_t module = LargeAndOldFileService::moduleIndex;

} // namespace

// A file's row in one category ticks its rows in the others after the click. The ticks land in
// the order they were given, and once each: at a clean's start, with the global queue still busy,
// every one given so far, none of them again when their searches end.
TEST(TwinTicksTest, TicksLandInTheOrderGivenAndOnceEach) {
    const std::string iso = "file:///Users/u/Downloads/big.iso";
    auto large = node(0, 10, 1, {}, iso);
    auto old = node(0, 10, 0, {}, iso);
    auto other = node(1, 10, 0, {}, "file:///Users/u/Downloads/other.iso");
    setCategories(module, {category(-1, {large}), category(0, {old, other})});
    std::vector<int> landed;
    {
        BusyGlobalQueue busy;
        TwinTicks::tickLater(
            module, 0, {iso}, [] { return 1; }, [&] { landed.push_back(1); });
        TwinTicks::tickLater(
            module, 0, {iso}, [] { return 0; }, [&] { landed.push_back(2); });
        MainQueue::drain();
        EXPECT_TRUE(landed.empty()) << "the searches wait for the queue";
        TwinTicks::landAll(module);
        EXPECT_EQ(landed, (std::vector<int>{1, 2}));
        EXPECT_EQ(old->checked, 0);
        EXPECT_EQ(other->checked, 0);
        EXPECT_EQ(table()[module].categories->at(1).state, 0);
    }
    // Back on the queue, the searches find their ticks landed.
    TwinTicks::tickLater(
        module, 0, {iso}, [] { return 1; }, [&] { landed.push_back(3); });
    ASSERT_TRUE(MainQueue::drainUntil([&] { return landed.size() == 3; }));
    MainQueue::drain();
    EXPECT_EQ(landed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(old->checked, 1);
    EXPECT_EQ(table()[module].categories->at(1).state, -1);
}
