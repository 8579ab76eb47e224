/*
 * Exercises the numeric, grid, sorting and fixing helpers of MUtils, and MapNeighbours, on inputs
 * small enough to work out by hand. The tests share no fixture, so they can run in any order.
 * Inside a test, though, vectors and output variables often carry over from one call to the next,
 * and later expectations depend on that order. NaN stands for a missing grid cell. Refusals are
 * pinned by message text where callers would see it, and elsewhere by exception type alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/time/MUtils.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace m_utils_test {

namespace {

using kez::Date;
using kez::MUtils;
using Vec = std::vector<double>;
using Grid = std::vector<Vec>;
// NaN compares unequal even to itself, so results that should be NaN are tested with std::isnan,
// not EXPECT_EQ.
const double NaN = std::numeric_limits<double>::quiet_NaN();

using kez_test::errorMessage;

// Takes year, month, day and reverses them, because this Date constructor expects the day first.
Date ymd(int y, int m, int d) {
    return Date(d, m, y);
}

TEST(MUtilsGrid, FromExcelDate) {
    // 366 and 367 straddle the lower limit: 367 is the first serial accepted. At the upper end
    // 109574 is the last.
    EXPECT_EQ(kez_test::bareText([] { MUtils::fromExcelDate(366); }), "excel date need > 1901/1/1");
    EXPECT_EQ(MUtils::fromExcelDate(367), ymd(1901, 1, 1));
    EXPECT_EQ(MUtils::fromExcelDate(45292), ymd(2024, 1, 1));
    EXPECT_EQ(MUtils::fromExcelDate(109574), ymd(2199, 12, 31));
    EXPECT_ANY_THROW(MUtils::fromExcelDate(109575));
}

TEST(MUtilsGrid, AllGreaterThan) {
    // An empty vector gives false, not the vacuous true that a plain all-of loop would return. The
    // comparison is strict, so 0.0 fails against 0.0, and NaN fails because every ordered
    // comparison with it is false.
    EXPECT_FALSE(MUtils::allGreaterThan({}, 0.0));
    EXPECT_TRUE(MUtils::allGreaterThan({0.1, 0.2}, 0.0));
    EXPECT_FALSE(MUtils::allGreaterThan({0.1, 0.0}, 0.0));
    EXPECT_FALSE(MUtils::allGreaterThan({0.1, NaN}, 0.0));
}

TEST(MUtilsGrid, Averages) {
    EXPECT_EQ(MUtils::averageGrids({{1, 2}, {3, 4}}, {{3, 4}, {5, 8}}), (Grid{{2, 3}, {4, 6}}));
    EXPECT_EQ(errorMessage([] { MUtils::averageGrids({{1, 2}}, {{1, 2}, {3, 4}}); }), "two grids not in same size!");
    EXPECT_EQ(errorMessage([] { MUtils::averageGrids({{1, 2}}, {{1}}); }), "two grids not in same size!");
    // A short later row would be read past its end.
    EXPECT_EQ(errorMessage([] { MUtils::averageGrids({{1, 2}, {3}}, {{1, 2}, {3, 4}}); }),
              "two grids not in same size!");
    EXPECT_EQ(MUtils::averageVectors({1, 2}, {3, 5}), (Vec{2, 3.5}));
    EXPECT_EQ(kez_test::thrownAs<std::runtime_error>([] { MUtils::averageVectors({1}, {1, 2}); }),
              "Vector size mismatch");
}

// Rows of the grid follow the first argument (X) and columns the second (Y), so a row needs one
// cell per Y value.
TEST(MUtilsGrid, FillGridColumnPassInterpolatesInX) {
    // Each column has 10 at X = 1 and 40 at X = 4; the row at X = 2 is all NaN, so its row pass
    // gives nothing and the column pass alone answers 10 + (2 - 1) / 3 * 30 = 20.
    const Grid filled = MUtils::fillGrid({1, 2, 4}, {0, 1}, {{10, 10}, {NaN, NaN}, {40, 40}});
    EXPECT_DOUBLE_EQ(filled[1][0], 20.0);
    EXPECT_DOUBLE_EQ(filled[1][1], 20.0);
}

TEST(MUtilsGrid, FillGridAveragesThePasses) {
    // Point (1,1): column pass between 0 (X=0) and 4 (X=2) gives 2; row pass between 10 (Y=0)
    // and 30 (Y=4) at Y = 1 gives 15; the result is their mean 8.5.
    const Grid filled = MUtils::fillGrid({0, 1, 2}, {0, 1, 4}, {{1, 0, 1}, {10, NaN, 30}, {1, 4, 1}});
    EXPECT_DOUBLE_EQ(filled[1][1], 8.5);
    // A cell that already holds a value comes back with it.
    EXPECT_EQ(filled[0][0], 1.0);
}

TEST(MUtilsGrid, FillGridEdges) {
    // A column of NaN takes the row pass alone; flat beyond the last valid point.
    const Grid filled = MUtils::fillGrid({0, 1}, {0, 1, 2}, {{1, 3, NaN}, {2, 6, NaN}});
    // Flat means the last value is carried, not the slope: row 0 rises from 1 to 3 between Y = 0
    // and Y = 1, and a linear extension to Y = 2 would give 5.
    EXPECT_EQ(filled[0][2], 3.0);
    EXPECT_EQ(filled[1][2], 6.0);
    // With no valid cell in either the row or the column, neither pass has an answer and the cell
    // stays NaN.
    const Grid empty = MUtils::fillGrid({0, 1}, {0}, {{NaN}, {NaN}});
    EXPECT_TRUE(std::isnan(empty[0][0]) && std::isnan(empty[1][0]));
    EXPECT_THROW(MUtils::fillGrid({0, 1}, {0}, {{1}}), std::invalid_argument);
    EXPECT_THROW(MUtils::fillGrid({0, 1}, {0, 1}, {{1, 2}, {3}}), std::invalid_argument);
}

TEST(MUtilsGrid, MaxValue) {
    const double values[] = {1, 5, NaN, 3};
    // A NaN after the first element is passed over, but a leading NaN is returned even though 5
    // follows it. The position of the NaN therefore matters.
    EXPECT_EQ(MUtils::maxValue(values, 4), 5.0);
    EXPECT_EQ(MUtils::maxValue(values, 1), 1.0);
    const double nanFirst[] = {NaN, 5};
    EXPECT_TRUE(std::isnan(MUtils::maxValue(nanFirst, 2)));
    EXPECT_THROW(MUtils::maxValue(values, 0), std::invalid_argument);
}

TEST(MUtilsGrid, MergeAndSort) {
    // The result is a sorted union: the 3 repeated within one input and the 1 shared by both each
    // appear once.
    EXPECT_EQ(MUtils::mergeValues({3, 1, 3}, {2, 1}), (Vec{1, 2, 3}));
    EXPECT_EQ(MUtils::mergeDates({ymd(2024, 1, 10), ymd(2024, 1, 5)}, {ymd(2024, 1, 5)}),
              (std::vector<Date>{ymd(2024, 1, 5), ymd(2024, 1, 10)}));

    Vec a{3, 1, 3, 2};
    Vec b{1, 9, 0, 4};
    // The first vector is the key and the second follows it. The two 3s arrive paired with 1 and
    // then 0 but leave with 0 and then 1, so equal keys are expected in ascending order of their
    // partners.
    MUtils::sortTogether(a, b);
    EXPECT_EQ(a, (Vec{1, 2, 3, 3}));
    EXPECT_EQ(b, (Vec{9, 4, 0, 1}));
    Vec shorter{1};
    // Unequal lengths raise nothing here, and the key vector keeps its contents.
    MUtils::sortTogether(a, shorter);
    EXPECT_EQ(a, (Vec{1, 2, 3, 3}));

    std::vector<Date> dates{ymd(2024, 3, 1), ymd(2024, 1, 1), ymd(2024, 2, 1)};
    Vec values{3, 1, 2, 99};
    // True sorts latest first. Values may outnumber dates: the surplus 99 has no date and stays at
    // the end, while too few values are refused below.
    MUtils::sortByDate(dates, values, true);
    EXPECT_EQ(dates, (std::vector<Date>{ymd(2024, 3, 1), ymd(2024, 2, 1), ymd(2024, 1, 1)}));
    EXPECT_EQ(values, (Vec{3, 2, 1, 99}));
    MUtils::sortByDate(dates, values, false);
    EXPECT_EQ(values, (Vec{1, 2, 3, 99}));
    Vec tooFew{1};
    EXPECT_THROW(MUtils::sortByDate(dates, tooFew, false), std::invalid_argument);
}

TEST(MUtilsGrid, LookupFixings) {
    const std::map<std::int32_t, double> fixings{{100, 1.5}, {103, 2.0}};
    std::vector<std::int32_t> missing{7};
    // Every day from 100: 101 is nearer to 100, 102 nearer to 103.
    EXPECT_EQ(MUtils::lookupFixings(fixings, 0.0, 103, {100}, missing, true), (Vec{1.5, 1.5, 2.0, 2.0}));
    // The list held 7 before the call, so finding it empty shows that old entries are cleared.
    EXPECT_TRUE(missing.empty());
    // A tie goes to the later key; before and after all keys the end keys answer.
    EXPECT_EQ(MUtils::lookupFixings({{100, 1.0}, {102, 2.0}}, 0.0, 104, {99}, missing, true),
              (Vec{1.0, 1.0, 2.0, 2.0, 2.0, 2.0}));
    EXPECT_EQ(MUtils::lookupFixings({}, 7.0, 101, {100}, missing, true), (Vec{7.0, 7.0}));
    // A limit before the first day leaves nothing to walk.
    EXPECT_TRUE(MUtils::lookupFixings(fixings, 0.0, 99, {100}, missing, true).empty());

    // With the flag false only the listed days are answered. 104 lies past the limit 103 and is
    // dropped; 99 precedes every key and takes the default 0.0; 101 takes the 1.5 of day 100. Both
    // 99 and 101 are reported as missing although they received values.
    EXPECT_EQ(MUtils::lookupFixings(fixings, 0.0, 103, {99, 100, 101, 103, 104}, missing, false),
              (Vec{0.0, 1.5, 1.5, 2.0}));
    EXPECT_EQ(missing, (std::vector<std::int32_t>{99, 101}));
    EXPECT_EQ(MUtils::lookupFixings({}, 4.0, 103, {100, 101}, missing, false), (Vec{4.0, 4.0}));
    EXPECT_EQ(missing, (std::vector<std::int32_t>{100, 101}));
    // A limit at the top of the range still ends the walk.
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    // Both ends count, giving two days. Stepping a 32-bit day past this limit would overflow.
    EXPECT_EQ(MUtils::lookupFixings(fixings, 0.0, top, {top - 1}, missing, true).size(), 2u);
}

TEST(MUtilsGrid, MapNeighbours) {
    const std::map<Date, int> map{{ymd(2024, 1, 10), 1}, {ymd(2024, 1, 20), 2}};
    Date lower, upper;
    kez::BitsAndPieces::MapNeighbours(map, ymd(2024, 1, 15), lower, upper);
    EXPECT_EQ(lower, ymd(2024, 1, 10));
    EXPECT_EQ(upper, ymd(2024, 1, 20));
    // Outside the keys, both outputs take the nearest end key; on an exact match, both take that
    // key.
    kez::BitsAndPieces::MapNeighbours(map, ymd(2024, 1, 1), lower, upper);
    EXPECT_EQ(lower, ymd(2024, 1, 10));
    EXPECT_EQ(upper, ymd(2024, 1, 10));
    kez::BitsAndPieces::MapNeighbours(map, ymd(2024, 1, 20), lower, upper);
    EXPECT_EQ(lower, ymd(2024, 1, 20));
    EXPECT_EQ(upper, ymd(2024, 1, 20));
    kez::BitsAndPieces::MapNeighbours(map, ymd(2024, 2, 1), lower, upper);
    EXPECT_EQ(lower, ymd(2024, 1, 20));
    EXPECT_EQ(upper, ymd(2024, 1, 20));
    EXPECT_EQ(errorMessage([&] {
                  kez::BitsAndPieces::MapNeighbours(std::map<Date, int>{}, ymd(2024, 1, 1), lower, upper);
              }),
              "Empty map passed to BitsAndPieces::MapNeighbours");
}

TEST(MUtilsGrid, SampleStdDev) {
    // Fewer than two values give 0, since the divisor n - 1 would otherwise be zero or negative.
    EXPECT_EQ(MUtils::sampleStdDev({}), 0.0);
    EXPECT_EQ(MUtils::sampleStdDev({3}), 0.0);
    // mean 5, squared deviations 9 + 1 + 1 + 9 = 20, over 3
    EXPECT_DOUBLE_EQ(MUtils::sampleStdDev({2, 4, 6, 8}), std::sqrt(20.0 / 3.0));
}

TEST(MUtilsGrid, BarrierDistanceInSigmas) {
    // Simple returns -0.1 and 0.1: sigma = sqrt(0.02); barrier 120 is 0.2 away.
    EXPECT_NEAR(MUtils::barrierDistanceInSigmas({90, 110}, 100, 120, false), 0.2 / std::sqrt(0.02), 1e-12);
    // Log returns ln 0.9 and ln 1.1, the non-positive price left out.
    const double r1 = std::log(0.9), r2 = std::log(1.1);
    // For two values the sample deviation reduces to |r2 - r1| / sqrt(2): each lies half the gap
    // from the mean, and n - 1 is 1.
    const double sigma = std::fabs(r2 - r1) / std::sqrt(2.0);
    EXPECT_NEAR(MUtils::barrierDistanceInSigmas({90, 0, 110}, 100, 120, true), std::log(1.2) / sigma, 1e-12);

    struct Refusal {
        Vec prices;
        double current;
        double barrier;
        bool log;
        const char* text;
    };
    // Each row breaks one input. A single price has no spread either, so the second row also shows
    // that the current price is checked before the volatility. In the last row both returns are 0,
    // which leaves no sigma to divide by.
    for (const Refusal& r : {Refusal{{}, 100, 120, false, "Error: Simulated data is empty!"},
                             Refusal{{90}, 0, 120, false, "Error: Current price must be greater than 0!"},
                             Refusal{{0, -1}, 100, 120, true, "Error: Cannot calculate log returns!"},
                             Refusal{{90, 110}, 100, 0, true, "Error: Barrier price must be greater than 0!"},
                             Refusal{{100, 100}, 100, 120, false,
                                     "Error: Volatility estimate is 0, cannot calculate sigma multiple!"}})
        EXPECT_EQ(errorMessage([&] { MUtils::barrierDistanceInSigmas(r.prices, r.current, r.barrier, r.log); }),
                  r.text);
}

} // namespace

}  // namespace m_utils_test
}  // namespace
