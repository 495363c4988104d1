/*
 * Checks how a property list value becomes a vector of 64-bit integers: an array of numbers
 * converts element by element, anything else gives an empty vector.
 */
#include "app/SimilarFolderInfo.hpp"

#include "platform/foundation/PropertyList.hpp"

#include <gtest/gtest.h>

TEST(SimilarFolderInfoTest, OsxBlockReadsTheNumbersOfAnArrayInOrder) {
    using P = PropertyList;
    struct Case {
        const char* what;
        PropertyList value;
        std::vector<std::int64_t> numbers;
    };
    // 1 << 40 needs more than 32 bits, so a narrower conversion would show. The text after P(1)
    // empties the whole result instead of leaving {1}.
    const Case cases[] = {
        {"a hash", P(P::Array{P(1), P(0), P(4), P(0)}), {1, 0, 4, 0}},
        {"reals, cut toward zero",
         P(P::Array{P(2.9), P(-2.9), P(std::int64_t{1} << 40)}),
         {2, -2, std::int64_t{1} << 40}},
        {"empty", P(P::Array{}), {}},
        {"no array", P(7), {}},
        {"an element that is no number", P(P::Array{P(1), P("two")}), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimilarFolderInfo::getOsxBlock(c.value), c.numbers) << c.what;
}
