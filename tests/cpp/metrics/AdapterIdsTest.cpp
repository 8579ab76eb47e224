/*
 * Builds one adapter per table row and reads its ids back through a pointer to the Instrument
 * base. The row's factory runs inside the test body, so each test case owns a fresh adapter and
 * shares nothing with the others. The test body knows none of the concrete adapter types, so
 * covering a further adapter takes just a new row in the table.
 */
#include "kez/metrics/bonds/BondForwardAdapter.hpp"
#include "kez/metrics/bonds/ClnAdapter.hpp"
#include "kez/metrics/financing/BondLendingAdapter.hpp"
#include "kez/metrics/financing/CommodityLendingAdapter.hpp"
#include "kez/metrics/financing/DiroDiscountAdapter.hpp"

#include "bonds/CreditFixtures.hpp"

#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/bonds/FixedRateBond.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {
namespace AdapterIdsTest {

using namespace kez::metrics;
using kez::Date;

// Dates are given as day, month, year: these are 2 January and 16 March 2025.
const Date kStart(2, 1, 2025);
const Date kEnd(16, 3, 2025);

boost::shared_ptr<kez::FixedRateBond> bond() {
    // The bond runs to 2030, well past kEnd, so it is still alive when the forward and the lending
    // trades end.
    return boost::make_shared<kez::FixedRateBond>(boost::make_shared<kez::Calendar>(), kStart, Date(2, 1, 2030),
                                                  kez::Annual, 0.03, kez::DayCounter(kez::DayCounter::Act365Fixed));
}

// Each adapter built with three different ids, so that ids handed on in another order show.
struct Row {
    const char* name;
    // A factory rather than a finished adapter, because gtest copies its parameters and a
    // unique_ptr cannot be copied. The pointer to the concrete adapter converts to
    // unique_ptr<Instrument> on return.
    std::function<std::unique_ptr<Instrument>()> make;
};

class IdsGivenAtConstruction : public ::testing::TestWithParam<Row> {};

// The portfolio layer reads the ids through the instrument interface.
TEST_P(IdsGivenAtConstruction, AreAnsweredThroughTheInstrumentInterface) {
    const std::unique_ptr<Instrument> adapter = GetParam().make();
    EXPECT_EQ(adapter->getInstrumentId(), "I1");
    EXPECT_EQ(adapter->getTradeId(), "T1");
    EXPECT_EQ(adapter->getPortfolioKey(), "P1");
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, IdsGivenAtConstruction,
    ::testing::Values(
        Row{"Cln",
            [] {
                return std::make_unique<ClnAdapter>(bond(), kez_test::cds(kStart, Date(20, 3, 2027), kStart, 0.01, 1),
                                                    "I1", "T1", "P1");
            }},
        Row{"BondForward", [] { return std::make_unique<BondForwardAdapter>(bond(), kEnd, 1e6, "I1", "T1", "P1"); }},
        Row{"BondLending",
            [] {
                return std::make_unique<BondLendingAdapter>(bond(), kStart, kEnd, 1e6, 0.01, 0.0, "I1", "T1", "P1");
            }},
        Row{"CommodityLending",
            [] {
                return std::make_unique<CommodityLendingAdapter>("AU", kStart, kEnd, 10.0, 0.01, 450.0, "I1", "T1",
                                                                 "P1");
            }},
        // The money-market base, which all four money-market adapters hand their ids to.
        Row{"DiroDiscount",
            [] { return std::make_unique<DiroDiscountAdapter>(kStart, kStart, kEnd, 100.0, "I1", "T1", "P1"); }}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace AdapterIdsTest
} // namespace
