#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "overnight/OvernightFixtures.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace overnight_bump_test {

using namespace kez;
using namespace kez_test;

namespace {

boost::shared_ptr<Calendar> weekendOnly() { return boost::make_shared<Calendar>(); }

// Quotes that do not come back from a bump and its reverse: q + b - b != q for each.
const double kBump = 1e-4;
const std::vector<double> kQuotes{0.015565, 0.03116, 0.031161, 0.031186, 0.031208};
const std::vector<std::string> kTenors{"3M", "6M", "1Y", "2Y", "3Y"};

CalibrationSetPtr fiveSwaps(const Calendar& calendar) {
    auto set = boost::make_shared<CalibrationSet>();
    for (std::size_t i = 0; i < kTenors.size(); ++i) {
        OisTerms terms;
        terms.start = referenceDate();
        terms.end = calendar.Adjust(calendar.Advance(terms.start, Period(kTenors[i]), false, false), Following);
        terms.rate = kQuotes[i];
        terms.tenor = kTenors[i];
        set->add(makeOis(terms, calendar));
    }
    return set;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST(OvernightCurveBumps, BumpedCurvesRestoreEveryQuoteBitForBit) {
    for (double q : kQuotes) ASSERT_FALSE(sameBits(q + kBump - kBump, q)) << q;

    const auto calendar = weekendOnly();
    const CalibrationSetPtr set = fiveSwaps(*calendar);
    const auto curve = makeCurve(referenceDate(), set, calendar);
    const CurveMap bumped = curve->bumpedCurves(Date(1, 1, 2100), kBump, referenceDate());
    ASSERT_EQ(bumped.size(), 5u);
    for (std::size_t i = 0; i < kQuotes.size(); ++i)
        EXPECT_TRUE(sameBits(set->m_overnightIndexSwaps[i]->m_fixedRate, kQuotes[i])) << i;

    // Each curve is solved to its bumped quote: its swap's fair rate moved by the bump.
    const auto& swap = set->m_overnightIndexSwaps[2];
    const std::string key =
        "PV01-OvernightIndexSwap-1Y-" + std::to_string(swap->LastRelevantDate(true, true, true, true).SerialNumber());
    ASSERT_EQ(bumped.count(key), 1u);
    const auto one = boost::dynamic_pointer_cast<OvernightRateCurve>(bumped.at(key));
    ASSERT_TRUE(one);
    const YieldCurvePtr c = one->m_selfPtr;
    EXPECT_NEAR(swap->FairValue(c, c, c, c, 1.0), kQuotes[2] + kBump, 1e-9);
    EXPECT_EQ(one->m_tolerance, 5e-6);
    EXPECT_TRUE(one->m_useDefaultWeight);

    // A rebuild that fails leaves the quote as it was.
    EXPECT_NE(thrownText([&] { curve->bumpedCurves(Date(1, 1, 2100), std::nan(""), referenceDate()); }),
              nothingThrown);
    EXPECT_TRUE(sameBits(set->m_overnightIndexSwaps[0]->m_fixedRate, kQuotes[0]));
}

TEST(OvernightCurveBumps, BumpedCurvesCoverTheWindowBetweenStartAndEnd) {
    const auto calendar = weekendOnly();
    const CalibrationSetPtr set = fiveSwaps(*calendar);
    const auto curve = makeCurve(referenceDate(), set, calendar);
    std::vector<Date> maturities;
    for (const auto& entry : curve->InstrumentsByMaturity()) maturities.push_back(entry.first);
    // The instrument labels of the keys ("PV01-OvernightIndexSwap-<label>-<serial>"), in key order.
    const auto labels = [](const CurveMap& map) {
        std::vector<std::string> out;
        for (const auto& entry : map) {
            const std::size_t from = std::strlen("PV01-OvernightIndexSwap-");
            out.push_back(entry.first.substr(from, entry.first.rfind('-') - from));
        }
        return out;
    };
    // Start on a maturity: that instrument is left out; end on a maturity: it is the last one.
    EXPECT_EQ(curve->bumpedCurves(maturities[3], kBump, maturities[1]).size(), 2u);
    EXPECT_EQ(curve->bumpedCurves(maturities[0], kBump, referenceDate()).size(), 1u);
    EXPECT_EQ(labels(curve->bumpedCurves(maturities[2], kBump, Date(1, 1, 2000))),
              (std::vector<std::string>{"1Y", "3M", "6M"}));
    EXPECT_EQ(labels(curve->bumpedCurves(maturities[3], kBump, maturities[1])), (std::vector<std::string>{"1Y", "2Y"}));
    // A start after the end gives no curve.
    EXPECT_TRUE(curve->bumpedCurves(maturities[1], kBump, maturities[3]).empty());
    EXPECT_TRUE(curve->bumpedCurves(maturities[4], kBump, maturities[4]).empty());
}

TEST(OvernightCurveBumps, FlatBumpsCloneTheSetAndRebuildsKeepTheSettings) {
    const auto calendar = weekendOnly();
    const CalibrationSetPtr set = fiveSwaps(*calendar);
    set->m_overnightIndexSwaps[1]->m_risktype = "pv01";
    const auto curve = makeCurve(referenceDate(), set, calendar);
    const auto flat = boost::dynamic_pointer_cast<OvernightRateCurve>(curve->bumpedCurveFlat(kBump, true, {}));
    ASSERT_TRUE(flat);
    EXPECT_NE(flat->m_instrumentsPortfolio, set);
    EXPECT_EQ(set->m_overnightIndexSwaps[0]->m_fixedRate, kQuotes[0]);
    EXPECT_EQ(flat->m_instrumentsPortfolio->m_overnightIndexSwaps[0]->m_fixedRate, kQuotes[0] + kBump);
    // "pv01" is not "PV01": not bumped.
    EXPECT_EQ(flat->m_instrumentsPortfolio->m_overnightIndexSwaps[1]->m_fixedRate, kQuotes[1]);

    curve->m_tolerance = 1e-3;
    curve->m_doNotSolve = true;
    const auto again = boost::dynamic_pointer_cast<OvernightRateCurve>(curve->cloneRebootstrapCurve());
    EXPECT_EQ(again->m_tolerance, 5e-6);
    EXPECT_FALSE(again->m_doNotSolve);
    EXPECT_EQ(again->m_instrumentsPortfolio, set);
    EXPECT_EQ(again->m_variables, curve->m_variables);
}

TEST(OvernightCurveBumps, DependentCurvesAreChosenReplacedAndRebuiltInStep) {
    const auto calendar = weekendOnly();
    const CalibrationSetPtr set = fiveSwaps(*calendar);
    const auto other = flatCurve(0.05, calendar);
    const auto curve = makeCurve(referenceDate(), set, calendar);
    ASSERT_EQ(curve->m_isCurveBootstrapped, std::vector<bool>(4, true));

    // Rebuilt with other discounting curves (positions 1 and 3), its own estimation.
    CurveMap e1{{"a", BootstrappedCurvePtr()}, {"b", BootstrappedCurvePtr()}};
    CurveMap d1{{"a", other}, {"b", other}};
    const CurveMap rebuilt = curve->RebuildCurveForBumpedDependentMDO(e1, d1, e1, d1);
    ASSERT_EQ(rebuilt.size(), 2u);
    const auto a = boost::dynamic_pointer_cast<OvernightRateCurve>(rebuilt.at("a"));
    EXPECT_EQ(a->m_isCurveBootstrapped, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(a->m_discountingCurve1.get(), static_cast<YieldCurve*>(other.get()));
    EXPECT_EQ(a->GetSwapPricingYieldCurves().size(), 2u);
    const CurveMap family = curve->RebuildCurvesForBumpedDependentCurves(e1, d1, e1, d1, CurveMap());
    EXPECT_EQ(family.size(), 2u);
    EXPECT_EQ(errorMessage([&] { curve->RebuildCurveForBumpedDependentMDO(e1, d1, e1, CurveMap()); }),
              "The four dependent curve maps must hold as many curves each; they hold 2, 2, 2 and 0");

    // Replacing pricing curves: a marked position is left empty, a missing key keeps the position,
    // a curve that is no yield curve empties it.
    const auto mixed = boost::dynamic_pointer_cast<OvernightRateCurve>(rebuilt.at("b"));
    mixed->SetSwapPricingYieldCurves({{0, other}, {3, BootstrappedCurvePtr()}});
    EXPECT_FALSE(mixed->m_yieldCurvesForSwapPricing[0]);
    EXPECT_EQ(mixed->m_yieldCurvesForSwapPricing[1].get(), static_cast<YieldCurve*>(other.get()));
    EXPECT_FALSE(mixed->m_yieldCurvesForSwapPricing[3]);
    EXPECT_EQ(mixed->m_discountingCurve2.get(), static_cast<YieldCurve*>(other.get()));
}

TEST(OvernightCurveFit, WichmannHillStartsFromTheLcgSeeds) {
    // The seeds are the first three outputs (bits 16 to 30) of x = 214013 x + 2531011 mod 2^32 from 10.
    std::uint32_t x = 10;
    std::int32_t seeds[3];
    for (std::int32_t& seed : seeds) {
        x = 214013u * x + 2531011u;
        seed = static_cast<std::int32_t>((x >> 16) & 0x7fff);
    }
    WichmannHill random;
    EXPECT_EQ(random.s1, seeds[0]);
    EXPECT_EQ(random.s2, seeds[1]);
    EXPECT_EQ(random.s3, seeds[2]);
    EXPECT_EQ(random.next(), 0.6510951472612467);
    EXPECT_EQ(random.next(), 0.8995990595773511);
    EXPECT_EQ(random.next(), 0.2396690174384597);
}

namespace {

// Meetings on the third Wednesday of each month of 2025 and 2026.
std::vector<Date> monthlyMeetings() {
    std::vector<Date> out;
    for (int year : {2025, 2026})
        for (int month = 1; month <= 12; ++month) {
            Date d(15, month, year);
            while (d.SerialNumber() % 7 != 4) ++d;
            out.push_back(d);
        }
    return out;
}

kez::OvernightRateCurvePtr smoothedCurve(int method, const std::vector<double>& quotes) {
    const auto calendar = weekendOnly();
    auto set = boost::make_shared<CalibrationSet>();
    const std::vector<std::string> tenors{"1M", "2M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y"};
    for (std::size_t i = 0; i < tenors.size(); ++i) {
        OisTerms terms;
        terms.start = referenceDate();
        terms.end = calendar->Adjust(calendar->Advance(terms.start, Period(tenors[i]), false, false), Following);
        terms.rate = quotes[i];
        terms.tenor = tenors[i];
        terms.periodMonths = 0;
        set->add(makeOis(terms, *calendar));
    }
    CurveSettings settings;
    settings.method = method;
    settings.meetings = monthlyMeetings();
    settings.switchDates = {Date(1, 4, 2025), Date(1, 7, 2025)};
    return makeCurve(referenceDate(), set, calendar, settings);
}

} // namespace

TEST(OvernightCurveFit, SmoothedSectionsFitToFlatAndSlopingQuotes) {
    // Method 5 smooths six meeting pillars over the 9M swap; method 6 one pillar each for the 9M,
    // 1Y and 18M swaps. The swaps before and after are solved exactly, the 6M swap before the
    // smoothed values are known (it runs into the section).
    const std::map<int, std::set<std::string>> smoothed{{5, {"6M", "9M"}}, {6, {"6M", "9M", "1Y", "18M"}}};
    for (int method : {5, 6}) {
        for (const std::vector<double>& quotes :
             {std::vector<double>(9, 0.03),
              std::vector<double>{0.030, 0.031, 0.032, 0.034, 0.035, 0.036, 0.037, 0.038, 0.039}}) {
            const auto curve = smoothedCurve(method, quotes);
            EXPECT_EQ(curve->m_n, method == 5 ? 6 : 3) << method;
            EXPECT_TRUE(std::isfinite(curve->m_weight)) << method;
            const YieldCurvePtr c = curve->m_selfPtr;
            for (const double v : curve->m_variables) EXPECT_TRUE(std::isfinite(v)) << method;
            // The exactly solved instruments reprice; the smoothed ones come close.
            ASSERT_EQ(curve->InstrumentsByMaturity().size(), 9u);
            for (const auto& entry : curve->InstrumentsByMaturity()) {
                const double npv = entry.second->NPV(c, c, c, c, 1.0) / entry.second->Notional();
                const bool inSection = smoothed.at(method).count(entry.second->Label()) > 0;
                EXPECT_NEAR(npv, 0.0, inSection ? 1e-3 : 1e-9) << method << " " << entry.second->Label();
            }
            // Identical fits give identical pillars.
            EXPECT_EQ(smoothedCurve(method, quotes)->m_variables, curve->m_variables);
        }
    }
}

TEST(OvernightCurveFit, DefaultWeightIsFiniteWithoutSlopeChangeAndZeroForOnePillar) {
    const auto curve = smoothedCurve(6, std::vector<double>(9, 0.03));
    // A section over the last three pillars, every start value equal to the pillar before it.
    const int total = static_cast<int>(curve->m_variables.size());
    curve->m_extraOffset = total - 3 - curve->m_interpolationOffset;
    curve->m_n = 3;
    const double before = curve->m_variables[static_cast<std::size_t>(total - 4)];
    std::vector<double> flat(3, before);
    curve->m_activeInstruments.assign(1, curve->InstrumentsByMaturity().rbegin()->second);
    EXPECT_EQ(DefaultSmoothingWeight(*curve, flat.data()), 1.0);
    curve->m_weight = 1.0;
    EXPECT_TRUE(std::isfinite(SmoothedFitObjective(*curve, flat.data())));
    curve->m_n = 1;
    EXPECT_EQ(DefaultSmoothingWeight(*curve, flat.data()), 0.0);
}

TEST(OvernightCurveFit, SimplexRefusesAnUnknownMethodAndLeavesTheStart) {
    const auto curve = smoothedCurve(6, std::vector<double>(9, 0.03));
    curve->m_extraOffset = static_cast<int>(curve->m_variables.size()) - 2 - curve->m_interpolationOffset;
    curve->m_n = 2;
    curve->m_activeInstruments.clear();
    // Minimise the roughness of two values after a fixed pillar: any worse reflection contracts.
    std::vector<double> x{0.05, 0.01};
    double fmin = -1.0;
    int calls = 1000;
    testing::internal::CaptureStdout();
    SimplexMinimize(*curve, 2, x.data(), fmin, calls, 1e-8, 2, &SmoothedFitObjective);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "\n\nIllegal method flag -> Check calling sequence\n");
    EXPECT_EQ(x, (std::vector<double>{0.05, 0.01}));
    EXPECT_EQ(fmin, -1.0);
}

}  // namespace overnight_bump_test
}  // namespace
