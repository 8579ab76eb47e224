#include "kez/metrics/bonds/CdsAdapter.hpp"

#include "bonds/CreditFixtures.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace CdsAdapterTest {

using namespace kez::metrics;
using kez::Date;

const Date kTrade(18, 3, 2024);
const Date kMaturity(20, 6, 2025);

// Trade = valuation 2024-03-18, maturity 2025-06-20, spread 1 %, recovery 0.4, survival
// exp(-0.02 d / 365) and discount exp(-0.03 d / 365), d in days from 2024-03-18.
struct Market {
    boost::shared_ptr<kez::YieldCurve> discount = kez_test::flatDiscount(kTrade, 0.03);
    kez::CreditCurvePtr credit = kez_test::flatCredit(kTrade, 0.02, discount);
    boost::shared_ptr<kez::CreditDefaultSwap> cds = kez_test::cds(kTrade, kMaturity, kTrade, 0.01, 1, 0.4, 1e7);

    CdsAdapter adapter(double notional) const {
        CdsAdapter a(cds, "CDS1", "T1");
        a.setCreditCurve(credit.get());
        a.setYieldCurve(discount.get());
        a.setNotional(notional);
        return a;
    }
};

double valueOf(const std::vector<MetricResult>& records, Metric metric, const std::string& description = "") {
    for (const MetricResult& r : records)
        if (r.metric_ == metric && (description.empty() || r.description == description)) return r.value;
    throw std::runtime_error("no record " + description);
}

TEST(CdsAdapterTest, ScheduleRunsOnTheImmDatesFromTheStepInDate) {
    const Market m;
    const auto rows = m.adapter(1e7).calculateCdsSchedule();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].acc_start, "2024-03-19");
    EXPECT_EQ(rows[0].acc_end, "2024-03-19");
    EXPECT_EQ(rows[0].pay_date, "2024-03-20");
    EXPECT_EQ(rows[1].acc_days, 92);
    EXPECT_EQ(rows[5].acc_start, "2025-03-20");
    EXPECT_EQ(rows[5].acc_end, "2025-06-20");
    EXPECT_EQ(rows[5].acc_days, 93);
    // Hand check of one row: the June period pays 2024-06-20, 94 days ahead.
    EXPECT_NEAR(rows[1].df, std::exp(-0.03 * 94 / 365.0), 1e-15);
    EXPECT_NEAR(rows[1].Q, std::exp(-0.02 * 94 / 365.0), 1e-14);
}

// Hand calculation on the six rows (pay dates 2024-03-20 ... 2025-06-20, accrual starts 2024-03-19
// then each previous pay date, ends the day before the pay date and the maturity itself):
// alpha = (end + 1 - start) / 360 (the swap's Act/360), df = exp(-0.03 (pay - V) / 365),
// Q = exp(-0.02 (end + 1 - V) / 365) (survival through the period's last day), Q_prev =
// exp(-0.02 (start - V) / 365): RPV01 = sum alpha df Q = 1.2278743433834405, protection = 0.6 N sum
// (Q_prev - Q) df = 145691.04600148308, premium = 0.01 N RPV01 = 122787.43433834404, PV =
// 22903.61166313906. A 1bp shift of a row's share w moves its discount factor by the factor
// 1 - 1e-4 w t_pay, so a DV01, the value lost when rates rise, is 1e-4 sum w t (0.6 N dQ df - 0.01 N
// alpha df Q); the parallel DV01 has w = 1, a key tenor's w is linear between its neighbouring keys
// 0.5, 1, 3, 5, 10 (1 for the first key below 0.5 years, 1 for the last beyond 10).
TEST(CdsAdapterTest, ValuationSensitivitiesAndBuckets) {
    const Market m;
    const CdsAdapter adapter = m.adapter(1e7);
    const auto valuation = adapter.calculateValuationMetrics();
    EXPECT_NEAR(valueOf(valuation, Metric::RPV01), 1.2278743433834405, 1e-12);
    EXPECT_NEAR(valueOf(valuation, Metric::PV_PROTECTION), 145691.04600148308, 1e-7);
    EXPECT_NEAR(valueOf(valuation, Metric::PV_PREMIUM), 122787.43433834404, 1e-7);
    EXPECT_NEAR(valueOf(valuation, Metric::PV), 22903.61166313906, 1e-7);
    const auto risk = adapter.calculateRiskMetrics();
    EXPECT_NEAR(valueOf(risk, Metric::CS01), -1227.8743433834405, 1e-8);
    const double keys[] = {0.5, 1.0, 3.0, 5.0, 10.0};
    auto share = [&](std::size_t k, double t) {
        if (t <= keys[0]) return k == 0 ? 1.0 : 0.0;
        for (std::size_t j = 0; j + 1 < 5; ++j)
            if (t <= keys[j + 1]) {
                const double right = (t - keys[j]) / (keys[j + 1] - keys[j]);
                return k == j ? 1.0 - right : k == j + 1 ? right : 0.0;
            }
        return k == 4 ? 1.0 : 0.0;
    };
    double parallel = 0.0;
    double bucket[5] = {0, 0, 0, 0, 0};
    for (const auto& r : adapter.calculateCdsSchedule()) {
        const double flow = 0.6 * 1e7 * r.dQ * r.df - 0.01 * 1e7 * r.alpha_full * r.df * r.Q;
        parallel += 1e-4 * r.t_years * flow;
        for (std::size_t k = 0; k < 5; ++k) bucket[k] += 1e-4 * share(k, r.t_years) * r.t_years * flow;
    }
    EXPECT_NEAR(valueOf(risk, Metric::DV01, "Interest rate sensitivity 1bp"), parallel, 1e-9);
    double sum = 0.0;
    const char* labels[] = {"DV01 0.5Y", "DV01 1Y", "DV01 3Y", "DV01 5Y", "DV01 10Y"};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(valueOf(risk, Metric::DV01, labels[k]), bucket[k], 1e-9) << labels[k];
        sum += valueOf(risk, Metric::DV01, labels[k]);
    }
    // The buckets add up to the parallel figure (they used to be tail sensitivities, each about it).
    EXPECT_NEAR(sum, parallel, 1e-9);
    EXPECT_NE(bucket[1], 0.0); // rows beyond 1 year share between 1Y and 3Y
    for (const MetricResult& r : risk) {
        if (r.metric_ == Metric::DV01 || r.metric_ == Metric::CS01) {
            EXPECT_EQ(r.unit_code, UnitCode::CCY_PER_BP);
        }
    }
    // The schedule pricing is the one route: reprice and the curve price agree with the record.
    EXPECT_DOUBLE_EQ(adapter.reprice(UnifiedMarketScenario()), valueOf(valuation, Metric::PV));
    EXPECT_DOUBLE_EQ(adapter.calculatePriceWithCurve(m.discount.get()), valueOf(valuation, Metric::PV));
}

// A short position (negative notional) has the opposite value; a zero notional is worth nothing.
TEST(CdsAdapterTest, NotionalSignAndZeroAreKept) {
    const Market m;
    const double longPv = valueOf(m.adapter(1e7).calculateValuationMetrics(), Metric::PV);
    EXPECT_DOUBLE_EQ(valueOf(m.adapter(-1e7).calculateValuationMetrics(), Metric::PV), -longPv);
    EXPECT_EQ(valueOf(m.adapter(0.0).calculateValuationMetrics(), Metric::PV), 0.0);
    EXPECT_EQ(valueOf(m.adapter(0.0).calculateCreditRiskMetrics(), Metric::EXPECTED_LOSS), 0.0);
}

// The adapter takes the swap's own notional until setNotional overrides it; a swap built on none
// gives NaN amounts flagged ERROR_FALLBACK, never 0. JUMP_TO_DEFAULT is the amount (1 - R) N - PV
// (0.6 x 1e7 - 22903.61...), of opposite sign for the seller.
TEST(CdsAdapterTest, NotionalFromTheSwapAndJumpToDefaultAmount) {
    const Market m;
    CdsAdapter own(m.cds, "CDS1", "T1");
    own.setCreditCurve(m.credit.get());
    own.setYieldCurve(m.discount.get());
    EXPECT_EQ(own.getNotional(), 1e7);
    EXPECT_NEAR(valueOf(own.calculateValuationMetrics(), Metric::PV), 22903.61166313906, 1e-7);
    const double jtd = 0.6 * 1e7 - 22903.61166313906;
    EXPECT_NEAR(valueOf(own.calculateCreditRiskMetrics(), Metric::JUMP_TO_DEFAULT), jtd, 1e-6);
    EXPECT_NEAR(valueOf(m.adapter(-1e7).calculateCreditRiskMetrics(), Metric::JUMP_TO_DEFAULT), -jtd, 1e-6);
    for (const MetricResult& r : own.calculateCreditRiskMetrics())
        EXPECT_EQ(r.unit_code, r.metric_ == Metric::DEFAULT_PROBABILITY ? UnitCode::PROB : UnitCode::CCY);

    CdsAdapter none(kez_test::cds(kTrade, kMaturity, kTrade, 0.01, 1, 0.4, 0.0), "CDS0", "T0");
    none.setCreditCurve(m.credit.get());
    none.setYieldCurve(m.discount.get());
    for (const auto& records : {none.calculateValuationMetrics(), none.calculateRiskMetrics()})
        for (const MetricResult& r : records) {
            if (r.metric_ == Metric::RPV01 || r.metric_ == Metric::COST_BASIS) continue;
            EXPECT_TRUE(std::isnan(r.value)) << r.description;
            EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK) << r.description;
            EXPECT_NE(r.provenance_detail.find("notional"), std::string::npos) << r.description;
        }
    EXPECT_THROW(none.reprice(UnifiedMarketScenario()), std::runtime_error);
    none.setNotional(1e7);
    EXPECT_NEAR(valueOf(none.calculateValuationMetrics(), Metric::PV), 22903.61166313906, 1e-7);
}

// A discount curve every reading of which throws: the jump-to-default it feeds stands NaN, flagged
// with the reason, and the default probability and expected loss beside it keep their values (the
// jump-to-default and the expected loss were dropped without a word).
TEST(CdsAdapterTest, AJumpToDefaultThatCannotBePricedStandsNaNFlagged) {
    const Market m;
    static const kez::YieldCurve noPillars;
    CdsAdapter a = m.adapter(1e7);
    const std::vector<MetricResult> good = a.calculateCreditRiskMetrics();
    a.setYieldCurve(&noPillars);
    const std::vector<MetricResult> records = a.calculateCreditRiskMetrics();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].metric_, Metric::JUMP_TO_DEFAULT);
    EXPECT_TRUE(std::isnan(records[1].value));
    EXPECT_EQ(records[1].provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_FALSE(records[1].provenance_detail.empty());
    EXPECT_EQ(records[0].value, valueOf(good, Metric::DEFAULT_PROBABILITY));
    EXPECT_EQ(records[2].value, valueOf(good, Metric::EXPECTED_LOSS));
}

TEST(CdsAdapterTest, RepricingUsesTheScenarioCurvesOrRefuses) {
    const Market m;
    CdsAdapter bare(m.cds, "CDS1", "T1");
    bare.setNotional(1e7);
    EXPECT_EQ(bare.getRequiredMarketDataIDs(), (std::vector<std::string>{"CNY_CREDIT_BBB_GOVERNMENT", "CNY_SWAP"}));
    UnifiedMarketScenario scenario;
    EXPECT_THROW(bare.reprice(scenario), std::runtime_error);
    scenario.credit_curves["CNY_CREDIT_BBB_GOVERNMENT"] = m.credit;
    scenario.yield_curves["CNY_SWAP"] = m.discount;
    EXPECT_NEAR(bare.reprice(scenario), 22903.61166313906, 1e-7);
    EXPECT_TRUE(std::isnan(bare.calculatePriceWithCurve(m.discount.get())));
    EXPECT_THROW(CdsAdapter(boost::shared_ptr<kez::CreditDefaultSwap>()), std::invalid_argument);
}

TEST(CdsAdapterTest, AttributionSplitsRatesBeforeCredit) {
    const Market m;
    CdsAdapter adapter = m.adapter(1e7);
    adapter.setPrevCreditCurve(m.credit.get());
    adapter.setPrevYieldCurve(kez_test::flatDiscount(kTrade, 0.025).get());
    const auto records = adapter.calculateAttributionMetrics();
    EXPECT_EQ(valueOf(records, Metric::ATTRIBUTION_CREDIT), 0.0);
    EXPECT_DOUBLE_EQ(valueOf(records, Metric::ATTRIBUTION_RATES), valueOf(records, Metric::ATTRIBUTION_TOTAL));
}

TEST(CdsAdapterTest, FirstImmDateFollowsTheStepInDate) {
    const Market m;
    struct Case {
        Date trade;
        const char* firstPay;
    };
    for (const Case& c : {Case{Date(18, 3, 2024), "2024-03-20"}, Case{Date(19, 3, 2024), "2024-06-20"},
                          Case{Date(19, 12, 2024), "2025-03-20"}}) {
        auto cds = kez_test::cds(c.trade, Date(20, 6, 2026), c.trade, 0.01, 1);
        CdsAdapter a(cds);
        a.setCreditCurve(m.credit.get());
        a.setYieldCurve(m.discount.get());
        const auto rows = a.calculateCdsSchedule();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].pay_date, c.firstPay);
    }
}

// The scenario carrying the adapter's own curves gives its PV; one curve moved gives the PV of an
// adapter built on the moved curve; a scenario curve holding NaN is refused by its id.
TEST(CdsAdapterTest, ScenarioRepricingMatchesAnAdapterRebuiltOnTheScenarioCurves) {
    const Market m;
    const CdsAdapter adapter = m.adapter(1e7);
    const std::vector<std::string> ids = adapter.getRequiredMarketDataIDs();
    auto scenarioOf = [&](const kez::CreditCurvePtr& credit, const boost::shared_ptr<kez::YieldCurve>& discount) {
        UnifiedMarketScenario s;
        s.credit_curves[ids[0]] = credit;
        s.yield_curves[ids[1]] = discount;
        return s;
    };
    auto rebuiltPv = [&](const kez::CreditCurvePtr& credit, const boost::shared_ptr<kez::YieldCurve>& discount) {
        CdsAdapter a(m.cds, "CDS1", "T1");
        a.setCreditCurve(credit.get());
        a.setYieldCurve(discount.get());
        a.setNotional(1e7);
        return valueOf(a.calculateValuationMetrics(), Metric::PV);
    };
    const double base = valueOf(adapter.calculateValuationMetrics(), Metric::PV);
    EXPECT_NEAR(adapter.reprice(scenarioOf(m.credit, m.discount)), base, 1e-10 * std::fabs(base));
    const auto discount = kez_test::flatDiscount(kTrade, 0.035);
    EXPECT_NEAR(adapter.reprice(scenarioOf(m.credit, discount)), rebuiltPv(m.credit, discount), 1e-10 * 1e7);
    const auto credit = kez_test::flatCredit(kTrade, 0.03, m.discount);
    const double shocked = adapter.reprice(scenarioOf(credit, m.discount));
    EXPECT_NEAR(shocked, rebuiltPv(credit, m.discount), 1e-10 * 1e7);
    EXPECT_GT(std::fabs(shocked - base), 1.0);
    const boost::shared_ptr<kez::YieldCurve> broken = discount->Clone();
    broken->m_variables.back() = std::numeric_limits<double>::quiet_NaN();
    try {
        adapter.reprice(scenarioOf(m.credit, broken));
        ADD_FAILURE() << "a NaN curve was priced";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("'" + ids[1] + "'"), std::string::npos) << e.what();
    }
}

// Swaps valued after their trade date and on an adapter calendar with holidays, against a hand
// reading of their schedules: the quarter dates from the first 20 March/June/September/December
// after the step-in date (trade + 1), each rolled to the next business day, a date rolled onto the
// next one counted once; the periods paid on or after the valuation date; the first of them starts
// on the pay date before it, or on the rolled quarter date three months before the first when
// there is none, and the last ends on the maturity date. On the flat curves of Market (dated the
// trade date, survival 1 before it): alpha = (end + 1 - start) / 360 (the swap's Act/360), df =
// exp(-0.03 (pay - T) / 365), Q(d) = exp(-0.02 max(d - T, 0) / 365); RPV01 = sum alpha df Q(end + 1),
// protection = 0.6 N sum (Q(start) - Q(end + 1)) df, PV = protection - 0.01 N RPV01. The accrued
// premium is what the first period holds up to the step-in day: 0.01 N (min(V + 1, end + 1) - start)
// / 360 of the first period, signed by the notional, so that a seller's records net a buyer's to 0.
struct SeasonedCase {
    const char* name;
    Date valuation;
    Date maturity;
    std::vector<Date> holidays;
    // start, last day (inclusive) and pay date of each period still to be paid
    std::vector<std::array<Date, 3>> periods;
};

class CdsAdapterSeasonedTest : public ::testing::TestWithParam<SeasonedCase> {};

TEST_P(CdsAdapterSeasonedTest, ValuesTheRolledPeriodsStillToBePaid) {
    const SeasonedCase& c = GetParam();
    const Market m;
    auto calendar = boost::make_shared<kez::Calendar>();
    calendar->AddHolidays(c.holidays);
    // The swap refuses to be built valued after its maturity; the adapter reads the date as it stands.
    auto cds = kez_test::cds(kTrade, c.maturity, std::min(c.valuation, c.maturity), 0.01, 1, 0.4, 1e7);
    cds->m_valuationDate = c.valuation;
    CdsAdapter adapter(cds, "CDS1", "T1");
    adapter.setCreditCurve(m.credit.get());
    adapter.setYieldCurve(m.discount.get());
    adapter.setNotional(1e7);
    adapter.setCalendar(calendar);

    const auto Q = [](const Date& d) { return std::exp(-0.02 * std::max(d - kTrade, 0) / 365.0); };
    double rpv01 = 0.0, protection = 0.0;
    for (const auto& p : c.periods) {
        const Date end = p[1] + 1;
        const double df = std::exp(-0.03 * (p[2] - kTrade) / 365.0);
        rpv01 += (end - p[0]) / 360.0 * df * Q(end);
        protection += 0.6 * 1e7 * (Q(p[0]) - Q(end)) * df;
    }
    const double pv = protection - 0.01 * 1e7 * rpv01;

    const auto records = adapter.calculateValuationMetrics();
    EXPECT_NEAR(valueOf(records, Metric::PV), pv, 1e-9 * 1e7);
    EXPECT_NEAR(adapter.reprice(UnifiedMarketScenario()), pv, 1e-9 * 1e7);
    if (c.periods.empty()) {
        for (const MetricResult& r : records) EXPECT_NE(r.metric_, Metric::RPV01);
        EXPECT_TRUE(adapter.calculateRiskMetrics().empty());
        return;
    }
    EXPECT_NEAR(valueOf(records, Metric::RPV01), rpv01, 1e-13);
    const Date stepIn = c.valuation + 1, firstEnd = c.periods[0][1] + 1;
    // The buyer pays the premium, so the accrued it holds is negative: clean = PV - accrued.
    const double accrued = -0.01 * 1e7 * ((stepIn < firstEnd ? stepIn : firstEnd) - c.periods[0][0]) / 360.0;
    EXPECT_NEAR(valueOf(records, Metric::ACCRUED_INTEREST), accrued, 1e-9);
    EXPECT_NEAR(valueOf(records, Metric::CLEAN_MTM), pv - accrued, 1e-9 * 1e7);
    adapter.setNotional(-1e7);
    const auto sold = adapter.calculateValuationMetrics();
    for (const Metric metric : {Metric::PV, Metric::ACCRUED_INTEREST, Metric::CLEAN_MTM})
        EXPECT_NEAR(valueOf(sold, metric) + valueOf(records, metric), 0.0, 1e-9) << getMetricName(metric);
    adapter.setNotional(1e7);
    EXPECT_NEAR(valueOf(records, Metric::PV_PROTECTION), protection, 1e-9 * 1e7);
    EXPECT_NEAR(valueOf(adapter.calculateRiskMetrics(), Metric::CS01), -1e-4 * 1e7 * rpv01, 1e-9);
    const auto rows = adapter.calculateCdsSchedule();
    ASSERT_EQ(rows.size(), c.periods.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].acc_start, c.periods[i][0].ToString("-")) << i;
        EXPECT_EQ(rows[i].acc_end, c.periods[i][1].ToString("-")) << i;
        EXPECT_EQ(rows[i].pay_date, c.periods[i][2].ToString("-")) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(CdsAdapterTest, CdsAdapterSeasonedTest,
                         ::testing::Values(
                             // Valued mid-period: the two quarters paid before 2024-08-05 are gone; the holiday on
                             // Friday 2024-09-20 rolls that payment to Monday 2024-09-23; the maturity 2025-06-20 is a
                             // quarter date itself and pays once.
                             SeasonedCase{"SeasonedMidPeriod",
                                          Date(5, 8, 2024),
                                          Date(20, 6, 2025),
                                          {Date(20, 9, 2024)},
                                          {{Date(20, 6, 2024), Date(22, 9, 2024), Date(23, 9, 2024)},
                                           {Date(23, 9, 2024), Date(19, 12, 2024), Date(20, 12, 2024)},
                                           {Date(20, 12, 2024), Date(19, 3, 2025), Date(20, 3, 2025)},
                                           {Date(20, 3, 2025), Date(20, 6, 2025), Date(20, 6, 2025)}}},
                             // On the trade date: the first period starts on the quarter date before the first,
                             // 2023-12-20, rolled past its holiday to 2023-12-21 (no default risk before the trade
                             // date); Thursday 2024-06-20 rolls to Friday 2024-06-21.
                             SeasonedCase{"FirstPeriodFromTheRolledQuarterBefore",
                                          kTrade,
                                          Date(20, 12, 2024),
                                          {Date(20, 12, 2023), Date(20, 6, 2024)},
                                          {{Date(21, 12, 2023), Date(19, 3, 2024), Date(20, 3, 2024)},
                                           {Date(20, 3, 2024), Date(20, 6, 2024), Date(21, 6, 2024)},
                                           {Date(21, 6, 2024), Date(19, 9, 2024), Date(20, 9, 2024)},
                                           {Date(20, 9, 2024), Date(20, 12, 2024), Date(20, 12, 2024)}}},
                             // Valued on the first pay date, which is still to be paid; the maturity 2024-09-20 is a
                             // holiday, so its quarter date and the maturity both roll to 2024-09-23 and pay once,
                             // the last period still ending on the maturity date.
                             SeasonedCase{"OnAPayDateMaturityRolled",
                                          Date(20, 3, 2024),
                                          Date(20, 9, 2024),
                                          {Date(20, 9, 2024)},
                                          {{Date(20, 12, 2023), Date(19, 3, 2024), Date(20, 3, 2024)},
                                           {Date(20, 3, 2024), Date(19, 6, 2024), Date(20, 6, 2024)},
                                           {Date(20, 6, 2024), Date(20, 9, 2024), Date(23, 9, 2024)}}},
                             // Valued after the maturity: nothing left to pay, a value of 0 and no risky PV01.
                             SeasonedCase{"AfterMaturity", Date(1, 7, 2025), Date(20, 6, 2025), {}, {}}),
                         [](const ::testing::TestParamInfo<SeasonedCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace CdsAdapterTest
} // namespace
