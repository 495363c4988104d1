/*
 * Checks that a query result filled one value at a time gives each value back as text, whatever
 * its length and position. Values are appended in column order, with no call that ends a row, so
 * the number of appends decides where a row stops. Reads go by row and by column index or name.
 * The tests cover bulk storage, integer formatting, and moves, which carry off the rows, the
 * column names and the failed mark.
 */
#include "app/Privacy/QueryResult.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// The value a row holds in each column, made so that neighbours differ and lengths vary.
std::string valueAt(std::size_t row, std::size_t column) {
    // Row 38 in column 2 gives "c#38": one letter, since 38 % 37 is 1, then the row number, which
    // tells apart rows whose runs of letters are equally long.
    if (column == 1 && row % 7 == 0) return "";
    return std::string(row % 37, static_cast<char>('a' + column)) + "#" + std::to_string(row);
}

TEST(QueryResultTest, EveryValueOfALargeSelectReadsBackAsWritten) {
    // Enough rows that the values fill many blocks, with values larger than a block in between.
    const std::size_t rows = 30000;
    const std::string large(300 * 1024, 'L'), larger(1024 * 1024 + 3, 'M');
    auto expected = [&](std::size_t r, std::size_t c) {
        if (c == 2 && r == 5000) return large;
        if (c == 2 && r == 5001) return larger;
        return valueAt(r, c);
    };
    QueryResult result({"name", "note", "big", "id"});
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < 3; ++c)
            result.append(expected(r, c));
        // The fourth append completes the row. The cast comes before the arithmetic because row 0
        // must give -7, which an unsigned size would wrap.
        result.appendInteger(static_cast<std::int64_t>(r) * 1000003 - 7);
    }
    ASSERT_EQ(result.size(), rows);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < 3; ++c)
            ASSERT_EQ(result.text(r, c), expected(r, c)) << "row " << r << " column " << c;
        ASSERT_EQ(result.text(r, 3), std::to_string(static_cast<std::int64_t>(r) * 1000003 - 7)) << r;
    }
    EXPECT_EQ(result.text(rows, 0), "") << "past the last row";
    EXPECT_EQ(result.text(0, 4), "") << "past the last column";
}

TEST(QueryResultTest, IntegersAreWrittenInDecimal) {
    const std::int64_t values[] = {0,
                                   7,
                                   -1,
                                   13300000000000123,
                                   std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()};
    // Paired with the values by index, so both lists must keep the same order. The minimum matters
    // because its magnitude does not fit in a signed 64-bit integer.
    const char* texts[] = {
        "0", "7", "-1", "13300000000000123", "9223372036854775807", "-9223372036854775808"};
    QueryResult result({"n"});
    for (std::int64_t v : values)
        result.appendInteger(v);
    ASSERT_EQ(result.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(result.text(i, "n"), texts[i]);
}

TEST(QueryResultTest, AMovedResultKeepsItsRowsAndTheOneMovedFromHasNone) {
    QueryResult source({"id", "url"});
    for (std::size_t r = 0; r < 10000; ++r) {
        source.appendInteger(static_cast<std::int64_t>(r));
        source.append(valueAt(r, 0));
    }
    source.setFailed();
    QueryResult moved(std::move(source));
    QueryResult assigned;
    assigned = std::move(moved);
    ASSERT_EQ(assigned.size(), 10000u);
    EXPECT_TRUE(assigned.failed());
    EXPECT_EQ(assigned.text(9999, "url"), valueAt(9999, 0));
    EXPECT_EQ(assigned.text(1234, "id"), "1234");
    for (QueryResult* left : {&source, &moved}) {
        EXPECT_EQ(left->size(), 0u);
        EXPECT_FALSE(left->failed());
        EXPECT_FALSE(left->column("url").has_value());
        EXPECT_EQ(left->text(0, 0), "");
    }
    // What was moved from takes rows again as a new result does.
    source = QueryResult({"x"});
    // With one column, a single append makes a whole row.
    source.append("again");
    EXPECT_EQ(source.text(0, "x"), "again");
}

} // namespace
