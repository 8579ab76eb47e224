#include "kez/metrics/bonds/ClnAdapter.hpp"

#include "bonds/CreditFixtures.hpp"

#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {
namespace ClnAdapterTest {

using namespace kez::metrics;
using kez::Date;

const Date kToday(18, 3, 2024);

struct Note {
    boost::shared_ptr<kez::YieldCurve> discount = kez_test::flatDiscount(kToday, 0.03);
    kez::CreditCurvePtr credit = kez_test::flatCredit(kToday, 0.02, discount);
    boost::shared_ptr<kez::FixedRateBond> bond = boost::make_shared<kez::FixedRateBond>(
        boost::make_shared<kez::Calendar>(), kToday, Date(18, 3, 2027), kez::Annual, 0.04,
        kez::DayCounter(kez::DayCounter::Act365Fixed));
    boost::shared_ptr<kez::CreditDefaultSwap> cds = kez_test::cds(kToday, Date(20, 3, 2027), kToday, 0.01, 1);

    ClnAdapter adapter(double notional) const {
        ClnAdapter a(bond, cds, "CLN1", "T1");
        a.setCreditCurve(credit.get());
        a.setYieldCurve(discount.get());
        a.setNotional(notional);
        return a;
    }
};

double valueOf(const std::vector<MetricResult>& records, Metric metric) {
    for (const MetricResult& r : records)
        if (r.metric_ == metric) return r.value;
    throw std::runtime_error("no record");
}

// PV = notional x bond price / face + the swap's own price; a short note (negative notional) moves
// only the bond component.
TEST(ClnAdapterTest, BondScaledToTheNotionalPlusTheSwap) {
    const Note n;
    const double bondPrice = n.bond->Price(n.discount);
    const double swap = n.cds->Price(n.credit, n.discount);
    const double face = n.bond->FaceValue();
    EXPECT_NEAR(valueOf(n.adapter(2e6).calculateValuationMetrics(), Metric::PV), 2e6 * bondPrice / face + swap, 1e-6);
    EXPECT_NEAR(valueOf(n.adapter(-2e6).calculateValuationMetrics(), Metric::PV), -2e6 * bondPrice / face + swap, 1e-6);
    // No notional: the bond's own face value.
    EXPECT_NEAR(valueOf(n.adapter(0.0).calculateValuationMetrics(), Metric::QUANTITY), face, 0.0);
    EXPECT_DOUBLE_EQ(n.adapter(2e6).calculatePriceWithCurve(n.discount.get()),
                     valueOf(n.adapter(2e6).calculateValuationMetrics(), Metric::PV));
}

TEST(ClnAdapterTest, SensitivitiesRestoreTheSharedSwap) {
    const Note n;
    const double spread = n.cds->m_spread;
    const ClnAdapter a = n.adapter(1e6);
    const auto risk = a.calculateRiskMetrics();
    EXPECT_DOUBLE_EQ(n.cds->m_spread, spread);
    ASSERT_EQ(risk.size(), 2u);
    EXPECT_LT(risk[0].value, 0.0); // a higher premium costs the protection buyer
    // The yield curve is not bootstrapped: DV01 is the central difference of shifted copies.
    const auto up = boost::make_shared<kez::YieldCurve>(n.discount->BumpCurve(0.0001));
    const auto down = boost::make_shared<kez::YieldCurve>(n.discount->BumpCurve(-0.0001));
    const double face = n.bond->FaceValue();
    const double vUp = 1e6 * n.bond->Price(up) / face + n.cds->Price(n.credit, up);
    const double vDown = 1e6 * n.bond->Price(down) / face + n.cds->Price(n.credit, down);
    EXPECT_NEAR(risk[1].value, 0.5 * (vUp - vDown), 1e-8);
    EXPECT_THROW(ClnAdapter(nullptr, n.cds), std::invalid_argument);
    EXPECT_THROW(ClnAdapter(n.bond, nullptr), std::invalid_argument);
}

TEST(ClnAdapterTest, EqualCurvesAttributeNothing) {
    const Note n;
    ClnAdapter a = n.adapter(1e6);
    a.setPrevCreditCurve(n.credit.get());
    a.setPrevYieldCurve(n.discount.get());
    const auto records = a.calculateAttributionMetrics();
    ASSERT_EQ(records.size(), 5u);
    for (const MetricResult& r : records) EXPECT_EQ(r.value, 0.0);
}

// A curve every reading of which throws: the figures it feeds stand NaN, flagged ERROR_FALLBACK with
// the reason (the two sensitivities and the five attribution records were dropped without a word).
TEST(ClnAdapterTest, FiguresOnACurveThatCannotBeReadStandNaNFlagged) {
    const Note n;
    static const kez::YieldCurve noPillars;
    const auto flagged = [](const std::vector<MetricResult>& records, std::vector<Metric> metrics) {
        ASSERT_EQ(records.size(), metrics.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].metric_, metrics[i]) << i;
            EXPECT_TRUE(std::isnan(records[i].value)) << i;
            EXPECT_EQ(records[i].provenance, MetricProvenance::ERROR_FALLBACK) << i;
            EXPECT_FALSE(records[i].provenance_detail.empty()) << i;
        }
    };
    ClnAdapter risk = n.adapter(1e6);
    risk.setYieldCurve(&noPillars);
    flagged(risk.calculateRiskMetrics(), {Metric::CS01, Metric::DV01});
    ClnAdapter pnl = n.adapter(1e6);
    pnl.setPrevCreditCurve(n.credit.get());
    pnl.setPrevYieldCurve(&noPillars);
    flagged(pnl.calculateAttributionMetrics(),
            {Metric::ATTRIBUTION_CARRY, Metric::ATTRIBUTION_RATES, Metric::ATTRIBUTION_CREDIT,
             Metric::ATTRIBUTION_TOTAL, Metric::ATTRIBUTION_RESIDUAL});
}

// A note that cannot be valued on its curve: the figures of its value stand NaN flagged, the
// figures of the trade alone (the notional) are still given.
TEST(ClnAdapterTest, ValueOnACurveThatCannotBeReadFlagsOnlyTheFiguresThatReadIt) {
    const Note n;
    static const kez::YieldCurve noPillars;
    ClnAdapter a = n.adapter(2e6);
    a.setYieldCurve(&noPillars);
    // NaN: the figure reads the note's value and stands flagged.
    const double flagged = std::nan("");
    const struct {
        Metric metric;
        double value;
    } expected[] = {{Metric::PV, flagged},
                    {Metric::MARKET_VALUE, flagged},
                    {Metric::NPV, flagged},
                    {Metric::QUANTITY, 2e6},
                    {Metric::AGGREGATION_WEIGHT, 2e6},
                    {Metric::COST_BASIS, 2e6},
                    {Metric::UNREALIZED_PNL, flagged},
                    {Metric::MTM_PNL, flagged},
                    {Metric::ACCRUED_INTEREST, -n.cds->m_accruedPremium}};
    const std::vector<MetricResult> records = a.calculateValuationMetrics();
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].metric_, expected[i].metric) << i;
        if (std::isnan(expected[i].value)) {
            EXPECT_TRUE(std::isnan(records[i].value)) << i;
            EXPECT_EQ(records[i].provenance, MetricProvenance::ERROR_FALLBACK) << i;
            EXPECT_FALSE(records[i].provenance_detail.empty()) << i;
        } else {
            EXPECT_EQ(records[i].value, expected[i].value) << i;
            EXPECT_EQ(records[i].provenance, MetricProvenance::NORMAL) << i;
        }
    }
}

} // namespace ClnAdapterTest
} // namespace
