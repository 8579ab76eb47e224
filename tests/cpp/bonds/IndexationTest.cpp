#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <map>

#include "CreditFixtures.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/Indexation.hpp"
#include "kez/curves/InflationCurve.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace indexation_test {

using namespace kez;
using kez_test::bareText;
using kez_test::errorMessage;
using kez_test::flatDiscount;

namespace {

// An index curve that reads 110 on every date from 2000 to 2100: before its base date it answers
// the base level. Fixings are on the 15th, three months back for a monthly index.
boost::shared_ptr<InflationCurve> flatIndex(Frequency publication = Monthly, bool endOfMonth = false,
                                            int referenceDay = 15) {
    auto curve = boost::make_shared<InflationCurve>();
    curve->m_referenceDate = Date(referenceDay, 1, 2025);
    curve->m_baseDate = Date(1, 1, 2100);
    curve->m_previousFixingDate = Date(1, 1, 2000);
    curve->m_baseIndexLevel = 110.0;
    curve->m_previousFixingIndex = 110.0;
    curve->m_observationLag = Period("3M");
    curve->m_publicationFrequency = publication;
    curve->m_endOfMonth = endOfMonth;
    return curve;
}

boost::shared_ptr<CPIIndexationArguments> arguments(double multiplier = 2.0,
                                                    const boost::shared_ptr<InflationCurve>& curve = flatIndex()) {
    return boost::make_shared<CPIIndexationArguments>(curve, curve, Period("0D"), Period("0D"),
                                                      boost::make_shared<Calendar>(), multiplier);
}

struct OtherArguments : IndexationArguments {
    boost::shared_ptr<IndexationArguments> clone() const override { return boost::make_shared<OtherArguments>(); }
};

} // namespace

TEST(Indexation, RatesAndCapitalValue) {
    const Date a1(15, 1, 2025), b1(15, 7, 2025), a2(16, 7, 2025), b2(15, 1, 2026);
    auto args = arguments();
    args->m_prevFixingSchedule = Schedule(std::vector<Date>{a1, a2});
    args->m_nextFixingSchedule = Schedule(std::vector<Date>{b1, b2});
    Indexation rule(0, args, {{a1, 100.0}, {b1, 102.0}, {a2, 100.0}, {b2, 102.0}});
    // (102 - 100) x 50 / 100 x 2 = 2 percent; two such periods compound to 104.04.
    EXPECT_DOUBLE_EQ(rule.DoIndex(*args), 2.0);
    EXPECT_EQ(rule.m_lastValues.at("prevCPI"), 100.0);
    EXPECT_EQ(rule.m_lastFixingDates.at("nextCPI"), b1);
    double last = 0.0;
    EXPECT_NEAR(rule.CapitalValue(last, *args), 104.04, 1e-12);
    EXPECT_DOUBLE_EQ(last, 2.0);
    EXPECT_EQ(args->m_flowNumber, 2u);
    // Once past the last period nothing is indexed.
    EXPECT_EQ(errorMessage([&] { rule.CapitalValue(last, *args); }), "Invalid flow number CPI indexation");

    // A published value wins over the curve; a day off, the curve answers.
    args->m_flowNumber = 0;
    rule.m_fixings.erase(a1);
    rule.m_fixings[a1 + 1] = 99.0;
    EXPECT_NEAR(rule.DoIndex(*args), (102.0 - 110.0) * 50.0 / 110.0 * 2.0, 1e-12);
    args->m_round = true;
    args->m_roundingDigits = 2;
    EXPECT_DOUBLE_EQ(rule.DoIndex(*args), -7.27);
}

TEST(Indexation, Refusals) {
    auto args = arguments();
    args->m_prevFixingSchedule = Schedule(std::vector<Date>{Date(15, 1, 2025)});
    args->m_nextFixingSchedule = Schedule(std::vector<Date>{Date(15, 7, 2025)});
    Indexation rule(0, args);
    Indexation other(1, args);
    EXPECT_EQ(bareText([&] { other.DoIndex(*args); }), "Unknown indexation type");
    double last = 0.0;
    EXPECT_EQ(bareText([&] { other.CapitalValue(last, *args); }), "Unknown indexation type");
    OtherArguments wrong;
    EXPECT_EQ(errorMessage([&] { rule.DoIndex(wrong); }), "Invalid arguments type for CPI indexation");
    rule.m_fixings[Date(15, 7, 2025)] = 0.0;
    EXPECT_EQ(errorMessage([&] { rule.DoIndex(*args); }), "Invalid CPI values obtained from the inflation curve");
    rule.m_fixings[Date(15, 7, 2025)] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(errorMessage([&] { rule.DoIndex(*args); }), "Invalid CPI values obtained from the inflation curve");
    args->m_flowNumber = 1;
    EXPECT_EQ(errorMessage([&] { rule.DoIndex(*args); }), "Invalid flow number CPI indexation");
    args->m_flowNumber = 0;
    args->m_nextFixingSchedule = Schedule(std::vector<Date>{Date(15, 7, 2025), Date(15, 1, 2026)});
    EXPECT_EQ(errorMessage([&] { rule.DoIndex(*args); }), "Invalid schedules in CPI indexation");
    args->m_inflationCurve.reset();
    EXPECT_EQ(errorMessage([&] { rule.DoIndex(*args); }), "Missing inflation curve in CPI indexation");

    CPIIndexationArguments noCalendar(flatIndex(), flatIndex(), Period("0D"), Period("0D"), nullptr);
    EXPECT_EQ(errorMessage([&] { noCalendar.Init(Schedule(std::vector<Date>{Date(15, 1, 2025)})); }),
              "Calendar required in CPI indexation arguments");
    CPIIndexationArguments noBase(flatIndex(), nullptr, Period("0D"), Period("0D"), boost::make_shared<Calendar>());
    EXPECT_EQ(errorMessage([&] { noBase.Init(Schedule(std::vector<Date>{Date(15, 1, 2025)})); }),
              "Base inflation curve required in CPI indexation arguments");
}

struct FixingCase {
    Frequency publication;
    bool endOfMonth;
    int referenceDay;
    Date observation;
    Date fixing;
};

class FixingDates : public ::testing::TestWithParam<FixingCase> {};

TEST_P(FixingDates, FollowTheBaseCurveConventions) {
    const FixingCase c = GetParam();
    const auto curve = flatIndex(c.publication, c.endOfMonth, c.referenceDay);
    EXPECT_EQ(arguments(2.0, curve)->FixingDate(c.observation), c.fixing);
}

INSTANTIATE_TEST_SUITE_P(
    Bonds, FixingDates,
    ::testing::Values(FixingCase{Monthly, false, 15, Date(20, 5, 2025), Date(15, 2, 2025)},  // three months back
                      FixingCase{Quarterly, false, 15, Date(20, 5, 2025), Date(15, 6, 2025)}, // next quarter month
                      FixingCase{Monthly, true, 20, Date(20, 5, 2025), Date(28, 2, 2025)},    // month end
                      FixingCase{Monthly, false, 31, Date(3, 4, 2025), Date(30, 1, 2025)},    // a 31st in April
                      FixingCase{Monthly, true, 2, Date(10, 5, 2025), Date(28, 2, 2025)}));

TEST(Indexation, IndexLinkedBondOnACurve) {
    const Date settle(15, 3, 2025), maturity(15, 6, 2030);
    auto bond = boost::make_shared<FixedRateBond>(
        boost::make_shared<Calendar>(), settle, maturity, Semiannual, 0.04, DayCounter(DayCounter::Act365Fixed), 0,
        100.0, Date(), Date(), "", nullptr, nullptr, nullptr, nullptr, nullptr, Date(15, 12, 2024), Date(15, 6, 2025),
        Date(), true, false, false, false, Actual);
    const auto curve = flatDiscount(settle, 0.03);
    const double plain = bond->Price(curve);
    const double plainAccrued = bond->CleanPrice(0.04) - bond->DirtyPrice(0.04);

    // The periods of the bond from the one before settlement; every fixing falls on the 15th three
    // months before its period boundary.
    std::vector<Date> boundaries{Date(15, 12, 2024)};
    for (int y = 2025; y <= 2030; ++y)
        for (int m : {6, 12})
            if (Date(15, m, y) <= maturity) boundaries.push_back(Date(15, m, y));
    auto args = arguments();
    args->Init(Schedule(boundaries));
    EXPECT_EQ(args->m_prevFixingSchedule.Dates().front(), Date(15, 9, 2024));
    EXPECT_EQ(args->m_nextFixingSchedule.Dates().front(), Date(15, 3, 2025));

    // A flat index changes nothing.
    bond->m_indexations.push_back(boost::make_shared<Indexation>(0, args));
    bond->m_indexationToObjectReport = true;
    EXPECT_NEAR(bond->Price(curve), plain, 1e-12);
    EXPECT_DOUBLE_EQ(bond->IndexedCapitalValue(), 100.0);
    ASSERT_EQ(bond->m_indexedFlows.size(), 12u);
    EXPECT_EQ(bond->m_indexPrevCpi[0], 110.0);

    // 2 % published for March 2025 lifts the capital at settlement to 102; the next period, fixed
    // back at 110, brings it back to 100: only the June coupon is paid on 102.
    bond->m_indexations[0]->m_fixings[Date(15, 3, 2025)] = 112.2;
    EXPECT_NEAR(bond->IndexedCapitalValue(), 102.0, 1e-12);
    EXPECT_NEAR(bond->Price(curve), plain + 0.02 * 2.0 * std::exp(-0.03 * 92.0 / 365.0), 1e-12);
    EXPECT_NEAR(bond->m_indexedCapital[0], 102.0, 1e-12);
    EXPECT_NEAR(bond->m_indexedCapital[1], 100.0, 1e-12);
    ReportTable report = bond->Report();
    EXPECT_EQ(report.size(), 16u);
    ASSERT_NE(report["99-00-Indexed capital value"].front().get<double>(), nullptr);
    EXPECT_NEAR(*report["99-00-Indexed capital value"].front().get<double>(), 102.0, 1e-12);
    EXPECT_EQ(report["99-01-Indexation schedule1"].size(), 11u);
    EXPECT_EQ(report["99-07-Indexation capital"].size(), 12u);
    // The clean price accrues on the indexed capital.
    EXPECT_NEAR(bond->CleanPrice(0.04) - bond->DirtyPrice(0.04), 1.02 * plainAccrued, 1e-12);

    // Without a first coupon date there is no period to index from.
    auto chn = boost::make_shared<FixedRateBond>(settle, maturity, Semiannual, 0.04, INTEREST, Date(), 100.0,
                                                 DayCounter(DayCounter::Act365Fixed));
    chn->m_indexations = bond->m_indexations;
    EXPECT_EQ(errorMessage([&] { chn->Price(curve); }), "CPI indexation needs the bond's first coupon date");
}

}  // namespace indexation_test
}  // namespace
