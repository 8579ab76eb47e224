/*
 * Builds small foreign-exchange volatility surfaces from quotes and checks pillar strikes, deltas,
 * rates, interpolated volatilities and refusal texts against closed formulas or stored numbers. A
 * test usually takes the valid default Market, edits a few fields, calls build() and queries the
 * resulting surface; FullForm wraps a Market to reach the longer constructor with outer wing
 * quotes and day counts. Refusal cases run from a table of single edits. Later tests feed a solved
 * strike back into the delta formula, compare a re-quoted surface with a fresh one, and query one
 * surface from several threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FlySolver.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace volatility_surface_test {

namespace {

using kez::VolatilitySurface;
using kez_test::bareText;
using kez_test::thrownText;

// A two-expiry market: reference 2025-01-15, spot date 2025-01-17, spot 7.10; expiries 2025-04-15
// and 2026-01-15 delivering 90 and 367 days after spot.
constexpr std::int32_t kRef = 45672;
// Dates are day serials, so differences are plain subtractions. Two clocks run side by side:
// volatility time counts from kRef to expiry (45762 - 45672 = 90 days and 46037 - 45672 = 365
// days), while rates and forwards count from kSpot to delivery (90 and 367 days).
constexpr std::int32_t kSpot = 45674;
constexpr std::int32_t kExpiry1 = 45762;
// Exactly 365 days after kRef, so the volatility time of this pillar is 1. Many formulas below
// rely on that and divide by the volatility without a square root of time; moving this date would
// break them.
constexpr std::int32_t kExpiry2 = 46037;
constexpr std::int32_t kDelivery1 = kSpot + 90;
constexpr std::int32_t kDelivery2 = kSpot + 367;
// 200 days after kRef, between the pillars at 90 and 365 days. The interpolation weight in
// volatility time is (200 - 90) / (365 - 90) = 0.4.
constexpr std::int32_t kMidDate = 45872; // 2025-08-03
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A full set of inputs that the constructor accepts as it stands, so a test that changes one field
// sees the effect of that field alone. The quote vectors hold one entry per expiry and must keep
// equal lengths, or the surface is refused.
struct Market {
    std::int32_t ref = kRef;
    std::int32_t spotDate = kSpot;
    double spot = 7.10;
    bool putMinusCall = false;
    // True means unadjusted deltas, false premium-adjusted ones. The flag moves the delta-neutral
    // strike as well as the deltas.
    bool plain = true;
    // 2 means continuous rates, so the forward is spot x exp((rd - rf) t). 3 means the rate
    // vectors hold discount factors, and 1 deposit rates, which need the day counts of the longer
    // constructor.
    std::int32_t rateType = 2;
    // Chooses the smile's coordinates: 5 is volatility on strikes, 0 squared volatility on ln(K /
    // F), 2 volatility on forward put deltas, 10 a scaled log-moneyness. 6 and 7 are stored as 0
    // and 5 of the reciprocal pair, 8 and 9 as 5 and 0 with 13 pillars.
    std::int32_t surfaceType = 5;
    // How two expiries are joined: 1 is linear in volatility, 2 linear in total variance
    // (volatility squared times time), 3 a spline of volatilities, which needs at least 8
    // expiries, and 5 interpolates the variance pillar by pillar.
    std::int32_t timeInterpolation = 2;
    std::vector<std::int32_t> expiries{kExpiry1, kExpiry2};
    std::vector<std::int32_t> deliveries{kDelivery1, kDelivery2};
    std::vector<double> atm{0.095, 0.10};
    std::vector<double> fly25{0.004, 0.005};
    std::vector<double> fly10{0.014, 0.018};
    std::vector<double> rr25{0.015, 0.02};
    std::vector<double> rr10{0.028, 0.035};
    std::vector<double> rd{0.018, 0.02};
    std::vector<double> rf{0.04, 0.045};
    // 0 means spot deltas, which carry the factor exp(-rf t), and 1 forward deltas, which do not.
    std::vector<std::int32_t> deltaTypes{0, 0};
    // 1 puts the ATM strike at the delta-neutral straddle, 2 at the forward and 3 at the spot.
    // Another value is refused when the surface is built.
    std::vector<std::int32_t> atmTypes{1, 1};
    std::vector<std::int32_t> flyTypes{2, 2};
    // Optional inputs, empty by default. The ratios set how far the outermost wings of type 10 are
    // stretched, 2.3 being used where none is given; the short-date days and weights bend the ATM
    // curve of that type between expiries.
    std::vector<double> callRatios, putRatios, shortDays, shortWeights;

    // Throws when the inputs are refused. The Market is left unchanged, so a test can edit it and
    // build again, and surfaces built earlier keep their values.
    VolatilitySurface build() const {
        return VolatilitySurface(ref, spotDate, spot, putMinusCall, plain, rateType, surfaceType, timeInterpolation,
                                 expiries, deliveries, atm, fly25, fly10, rr25, rr10, rd, rf, deltaTypes, atmTypes,
                                 flyTypes, callRatios, putRatios, shortDays, shortWeights);
    }
    // Only the one-year expiry.
    Market& oneYear() {
        // To be called once, on a Market that still holds both expiries: the dates are set
        // outright, but the loops below drop the first entry of each quote vector, so a second
        // call would leave those empty beside one expiry. The optional ratios and short dates are
        // not trimmed.
        expiries = {kExpiry2};
        deliveries = {kDelivery2};
        for (auto* v : {&atm, &fly25, &fly10, &rr25, &rr10, &rd, &rf}) v->erase(v->begin());
        for (auto* v : {&deltaTypes, &atmTypes, &flyTypes}) v->erase(v->begin());
        return *this;
    }
};

TEST(VolatilitySurfaceAtm, DeltaNeutralStrikeAndDeltaPlainAndPremiumAdjusted) {
    // Delta-neutral straddle, spot deltas: K = F exp(+-vol^2 T / 2); put delta 0.5 exp(-rf t), or
    // 0.5 exp(-vol^2 T / 2) exp(-rf t) when premium-adjusted.
    Market m;
    // Worked for the one-year pillar: F = 7.10 exp(-0.025 x 367/365) = 6.92375. Unadjusted, the
    // strike is F exp(0.1² / 2) = 6.95846 and the put delta 0.5 exp(-0.045 x 367/365) = 0.47788.
    // Premium-adjusted, the exponent changes sign and gives 6.88922.
    const VolatilitySurface plain = m.build();
    EXPECT_NEAR(plain.atmStrikes()[1], 6.9584573019, 1e-9);
    EXPECT_NEAR(plain.atmDeltas()[1], 0.4778808927, 1e-10);
    m.plain = false;
    const VolatilitySurface adjusted = m.build();
    EXPECT_NEAR(adjusted.atmStrikes()[1], 6.8892194949, 1e-9);
    // 0.4975062396 = 0.5 exp(-vol^2 T / 2) is the forward premium-adjusted delta; on spot deltas it
    // is scaled by exp(-rf t) (QuantLib's PaSpot gives 0.47549745184715786 for this strike).
    EXPECT_NEAR(adjusted.atmDeltas()[1], 0.4754974518, 1e-10);
    // The Market is still premium-adjusted here, so the change to forward deltas removes just the
    // factor exp(-rf t) and leaves 0.5 exp(-0.005) = 0.49751.
    m.deltaTypes = {1, 1};
    EXPECT_NEAR(m.build().atmDeltas()[1], 0.4975062396, 1e-10);
}

TEST(VolatilitySurfaceAtm, ConventionsByFormula) {
    // Per ATM type and delta convention, the strike and put delta of Part formulas computed here.
    const double S = 7.10, rd = 0.02, rf = 0.045, vol = 0.10, T = 365.0 / 365.0, t = 367.0 / 365.0;
    // Carry uses the delivery time t = 367/365, while s in the next line uses the expiry time T =
    // 1. Swapping the two would shift the results by far more than the 1e-12 allowed below.
    const double F = S * std::exp((rd - rf) * t);
    const double s = vol * std::sqrt(T);
    struct Case {
        std::int32_t atmType, deltaType;
        bool plain;
        double strike, delta;
    };
    // d1 for a strike equal to spot, where ln(F / K) reduces to (rd - rf) t: (-0.025137 + 0.005) /
    // 0.1 = -0.20137. The unadjusted forward put delta is then N(0.20137), about 0.58.
    const double d1Spot = ((rd - rf) * t + s * s / 2) / s;
    // The unadjusted put delta is N(-d1), the premium-adjusted one K / F x N(-d2) with d2 = d1 -
    // s. At K = F, d1 is s / 2 and d2 is -s / 2, which gives N(-s / 2) and N(s / 2) in the two
    // forward rows. Rows with delta type 0 carry the extra factor exp(-rf t).
    const Case cases[] = {
        {1, 1, true, F * std::exp(s * s / 2), 0.5},
        {1, 0, true, F * std::exp(s * s / 2), 0.5 * std::exp(-rf * t)},
        {2, 1, true, F, kez::normalCdf(-s / 2)},
        {2, 1, false, F, kez::normalCdf(s / 2)},
        {3, 1, true, S, kez::normalCdf(-d1Spot)},
        {3, 0, false, S, S / F * kez::normalCdf(-(d1Spot - s)) * std::exp(-rf * t)},
    };
    // A new Market for each case, because oneYear() may run once per object and the types set for
    // one case must not reach the next. The one-entry type vectors match the single expiry that
    // oneYear() leaves.
    for (const Case& c : cases) {
        Market m;
        m.oneYear();
        m.atmTypes = {c.atmType};
        m.deltaTypes = {c.deltaType};
        m.plain = c.plain;
        const VolatilitySurface v = m.build();
        EXPECT_NEAR(v.atmStrikes()[0], c.strike, 1e-12) << c.atmType << " " << c.deltaType;
        EXPECT_NEAR(v.atmDeltas()[0], c.delta, 1e-12) << c.atmType << " " << c.deltaType;
    }
}

TEST(VolatilitySurfaceSmile, StrikePillarsOfTheOneYearSmile) {
    const VolatilitySurface v = Market().build();
    ASSERT_EQ(v.pillarCount(), 5);
    // The put wings take minus half the risk reversal and the call wings plus half: 0.1005, 0.095,
    // 0.10, 0.115 and 0.1355 from the 10-delta put to the 10-delta call. This order, by rising
    // strike, is also the index order of the axis and smile rows.
    const std::vector<double> vols{0.10 + 0.018 - 0.0175, 0.10 + 0.005 - 0.01, 0.10, 0.10 + 0.005 + 0.01,
                                   0.10 + 0.018 + 0.0175};
    const std::vector<double> expected{6.1338281615, 6.5457240344, 6.9584573019, 7.5007179491, 8.2835628146};
    ASSERT_EQ(v.strikeAxis()[1].size(), 5u);
    // QuantLib's delta calculator gives these to 1e-9, but its 10-delta call strike is 1.5e-9 below
    // the exact root 8.2835628161 (which reproduces the delta to 1e-15); hence 2e-9.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(v.strikeAxis()[1][i], expected[i], 2e-9) << i;
    // Each wing strike reproduces its spot delta exactly: exp(-rf t) N(-+d1) = 0.25 and 0.10.
    const double t = 367.0 / 365.0, F = v.forwards()[1], dfF = std::exp(-0.045 * t);
    // w is -1 for a put and 1 for a call, so N(w d1) is the size of the delta and stays positive.
    // Dividing by vol alone is right because this expiry's time is 1; the discount factor uses the
    // delivery time instead.
    const auto spotDelta = [&](double K, double vol, double w) {
        const double d1 = (std::log(F / K) + vol * vol / 2.0) / vol;
        return dfF * kez::normalCdf(w * d1);
    };
    EXPECT_NEAR(spotDelta(expected[0], vols[0], -1.0), 0.10, 1e-9);
    EXPECT_NEAR(spotDelta(v.strikeAxis()[1][0], vols[0], -1.0), 0.10, 1e-14);
    EXPECT_NEAR(spotDelta(v.strikeAxis()[1][1], vols[1], -1.0), 0.25, 1e-14);
    EXPECT_NEAR(spotDelta(v.strikeAxis()[1][3], vols[3], 1.0), 0.25, 1e-14);
    EXPECT_NEAR(spotDelta(v.strikeAxis()[1][4], vols[4], 1.0), 0.10, 1e-14);
    // The smile values: 10P, 25P, ATM, 25C, 10C vols = ATM + fly -+ RR / 2.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(v.smileValues()[1][i], vols[i], 1e-15) << i;
}

TEST(VolatilitySurfaceQueries, ReferenceVolatilities) {
    const VolatilitySurface v = Market().build();
    // The last argument 2 says that the first one is a strike; 1 would make it a delta. 7.00 lies
    // between the ATM strike 6.958 and the 25-delta call strike 7.501, so the result falls between
    // their volatilities 0.10 and 0.115, close to the first.
    EXPECT_NEAR(v.GetVolatility(7.00, kExpiry2, 2), 0.1009636490, 1e-10);
    EXPECT_NEAR(v.GetVolatility(7.00, kMidDate, 2), 0.0988816839, 1e-10);
    // By total variance: 0.095² x 90/365 = 0.0022253 at the first expiry and 0.01 at the second.
    // With weight 0.4 the sum is 0.0053352, and divided by 200/365 the square root is 0.098675.
    EXPECT_NEAR(v.ATMVolAtDate(kMidDate), 0.0986749715, 1e-10);
    // The ATM volatility at a pillar is the quote, also past the first pillar.
    EXPECT_NEAR(v.ATMVolAtDate(kExpiry2), 0.10, 1e-15);
    EXPECT_NEAR(v.ATMVolAtDate(kExpiry1), 0.095, 1e-15);
}

TEST(VolatilitySurfaceQueries, AtmVolAtDateOnEveryConvention) {
    // Premium-adjusted deltas and type 10 used to fail here; the ATM volatility needs no delta.
    for (std::int32_t type : {1, 2, 3, 4, 10}) {
        Market m;
        m.plain = false;
        // The expected value is the same for each type since the ATM curve is interpolated from
        // the quotes alone. Type 10 gets no short-date weights here, so it too moves with calendar
        // time.
        m.surfaceType = type;
        const VolatilitySurface v = m.build();
        EXPECT_NEAR(v.ATMVolAtDate(kMidDate), 0.0986749715, 1e-10) << type;
    }
}

TEST(VolatilitySurfaceQueries, DeltaQueriesOnAForwardDeltaSmile) {
    Market m;
    // This type's axis holds forward put deltas, so a query in another convention has to be
    // converted first. A spot delta of 0.25 becomes 0.25 exp(0.045 x 367/365) = 0.26157, which is
    // where the 25-delta put pillar sits.
    m.surfaceType = 2;
    const VolatilitySurface v = m.build();
    // Spot put delta 0.25 is the 25-delta put pillar; forward put delta 0.5 the ATM pillar.
    EXPECT_NEAR(v.GetVolatility(0.25, kExpiry2, 1, 0, 1, 2, 0), 0.095, 1e-12);
    // The fourth argument is 0 for a put and 1 for a call; the last is 0 for a spot delta and 1
    // for a forward one. A forward delta needs no rescaling before it is looked up.
    EXPECT_NEAR(v.GetVolatility(0.5, kExpiry2, 1, 0, 1, 2, 1), 0.10, 1e-12);
    // A call delta 0.25 on a plain surface is the put delta 0.75 (forward axis).
    EXPECT_NEAR(v.GetVolatility(0.25, kExpiry2, 1, 1, 1, 2, 1), v.GetVolatility(0.75, kExpiry2, 1, 0, 1, 2, 1),
                1e-15);
}

TEST(VolatilitySurfaceQueries, ForwardsAndRates) {
    const VolatilitySurface v = Market().build();
    EXPECT_NEAR(v.GetForward(0.5), 7.0152579891, 1e-9);
    EXPECT_NEAR(v.GetForward(1.0), 6.9247373602, 1e-9);
    EXPECT_EQ(v.GetForward(0.0), 7.10);
    EXPECT_EQ(bareText([&] { v.GetForward(-0.01); }), "GetForward: time is less than zero");
    // The first flag picks the foreign rate, the second asks for a discount factor instead of a
    // rate. On the spot date no time has passed, so the rate is given as 0 and the factor as 1
    // rather than dividing by zero time.
    EXPECT_EQ(v.InterpolateRate(kSpot, false, false), 0.0);
    EXPECT_EQ(v.InterpolateRate(kSpot, true, true), 1.0);
    // Beyond the last delivery the last rate holds.
    EXPECT_DOUBLE_EQ(v.InterpolateRate(kSpot + 1000, true, false), 0.045);
    // The held rate is applied over the full time to the asked date, not just to the last
    // delivery: exp(-0.02 x 1000/365) = 0.94668.
    EXPECT_DOUBLE_EQ(v.InterpolateRate(kSpot + 1000, false, true), std::exp(-0.02 * 1000.0 / 365.0));
    // NaN is not refused as a negative time; it comes through as NaN, so a caller has to test for
    // it.
    EXPECT_TRUE(std::isnan(v.GetForward(kNaN)));
}

TEST(VolatilitySurfaceConstruction, DiscountFactorRates) {
    Market m;
    m.oneYear();
    m.rateType = 3;
    // 365 days after spot rather than 367 makes the rate time exactly 1, so the continuous rate is
    // simply -ln of the factor: -ln 0.99 = 0.01005. The date is still two days after the expiry,
    // as the delivery check requires.
    m.deliveries = {kSpot + 365};
    m.rd = {0.99};
    m.rf = {0.995};
    const VolatilitySurface v = m.build();
    EXPECT_NEAR(v.domesticRates()[0], 0.0100503359, 1e-10);
    EXPECT_NEAR(v.foreignRates()[0], -std::log(0.995), 1e-15);
}

TEST(VolatilitySurfaceConstruction, InvertedStrikeSurface) {
    Market m;
    m.surfaceType = 7;
    const VolatilitySurface v = m.build();
    EXPECT_TRUE(v.inverted());
    EXPECT_EQ(v.surfaceType(), 5);
    EXPECT_DOUBLE_EQ(v.spot(), 1.0 / 7.10);
    // An inverted surface holds a finer strike grid of 60 nodes while pillarCount() still reports
    // the 5 quoted pillars, so its axis must not be indexed by pillar number.
    ASSERT_EQ(v.strikeAxis()[1].size(), 60u);
    EXPECT_EQ(v.pillarCount(), 5);
    // The 25-delta put of the pair is a strike 1/6.5457240344 of the reciprocal pair.
    EXPECT_NEAR(v.VolatilityFromStrike(kExpiry2, kDelivery2, 0.1527714879, 2), 0.095, 1e-9);
    // Rates swap with the pair.
    EXPECT_DOUBLE_EQ(v.domesticRates()[1], 0.045);
    EXPECT_DOUBLE_EQ(v.forwards()[1], 1.0 / (7.10 * std::exp((0.02 - 0.045) * 367.0 / 365.0)));
}


// --- Refusals ---------------------------------------------------------------------------------

struct Refusal {
    // Becomes part of the test's name, so it has to be unique in the table and consist of letters,
    // digits and underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; they reach constants
    // of the file and the Market handed to them.
    void (*edit)(Market&);
    const char* text;
};

const Refusal kRefusals[] = {
    {"reference0", [](Market& m) { m.ref = 0; }, "checkParameters: reference date must be a valid date"},
    {"spot0", [](Market& m) { m.spotDate = 0; }, "checkParameters: spot date must be a valid date"},
    {"spotBeforeRef", [](Market& m) { m.spotDate = kRef - 1; }, "checkParameters: spot date is prior to the reference date"},
    {"negativeSpot", [](Market& m) { m.spot = -1.0; }, "checkParameters: spot must be positive"},
    {"nanSpot", [](Market& m) { m.spot = kNaN; }, "checkParameters: spot must be positive"},
    {"noDomestic", [](Market& m) { m.rd.clear(); }, "checkParameters: must enter a domestic rate for each expiry date"},
    {"noForeign", [](Market& m) { m.rf.clear(); }, "checkParameters: must enter a foreign rate for each expiry date"},
    {"noExpiry", [](Market& m) { m.expiries.clear(); }, "checkParameters: must enter an expiry date for each break point"},
    {"noDelivery", [](Market& m) { m.deliveries.clear(); }, "checkParameters: must enter a delivery date for each break point"},
    {"noAtm", [](Market& m) { m.atm.clear(); }, "checkParameters: must enter atm vols for each expiry date"},
    {"noFly25", [](Market& m) { m.fly25.clear(); }, "checkParameters: must input 25 delta flys for each expiry date"},
    {"noRr25", [](Market& m) { m.rr25.clear(); }, "checkParameters: must input 25 delta RR for each expiry date"},
    {"noFly10", [](Market& m) { m.fly10.clear(); }, "checkParameters: must input 10 delta flys for each expiry date"},
    {"noRr10", [](Market& m) { m.rr10.clear(); }, "checkParameters: must input 10 delta RR for each expiry date"},
    {"shortRr10", [](Market& m) { m.rr10.pop_back(); }, "checkParameters: all input vectors must be the same size"},
    {"shortDeltaTypes", [](Market& m) { m.deltaTypes.pop_back(); }, "checkParameters: all input vectors must be the same size"},
    {"shortWingRatios", [](Market& m) { m.putRatios = {2.0}; }, "checkParameters: all input vectors must be the same size"},
    {"firstExpiryOnRef", [](Market& m) { m.expiries[0] = kRef; }, "VolatilitySurface: first expiry date must be after reference date"},
    {"equalExpiries", [](Market& m) { m.expiries[1] = m.expiries[0]; }, "VolatilitySurface: expiry dates must be in increasing order"},
    {"deliveryBeforeSpot", [](Market& m) { m.deliveries[0] = kSpot - 1; }, "VolatilitySurface: first delivery date is before spot date"},
    {"equalDeliveries", [](Market& m) { m.deliveries[1] = m.deliveries[0]; }, "VolatilitySurface: delivery dates must be in increasing order"},
    {"deliveryBeforeExpiry", [](Market& m) { m.deliveries[0] = kExpiry1 - 1; }, "VolatilitySurface: delivery date is prior to expiry"},
    {"depositRatesInQuoteForm", [](Market& m) { m.rateType = 1; }, "VolatilitySurface: invalid InterestRateType"},
    {"zeroAtm", [](Market& m) { m.atm[1] = 0.0; }, "VolatilitySurface: ATM volatilities must be positive"},
    {"nanAtm", [](Market& m) { m.atm[0] = kNaN; }, "VolatilitySurface: ATM volatilities must be positive"},
    {"negativeCallRatio", [](Market& m) { m.callRatios = {1.0, -0.1}; }, "VolatilitySurface: call wing ratios must be positive"},
    {"nanPutRatio", [](Market& m) { m.putRatios = {kNaN, 1.0}; }, "VolatilitySurface: put wing ratios must be positive"},
    {"shortDates", [](Market& m) { m.surfaceType = 10; m.shortDays = {45680, 45690, 45700}; m.shortWeights = {1, 1}; },
     "VolatilitySurface: Short Date Weights and Days are not the same length"},
    {"farDeltaNeutral", [](Market& m) { m.plain = false; m.atm = {0.095, 1.2}; },
     "VolatilitySurface: expiry date so far away delta neutral straddle delta is less than 25"},
    {"interpolation5OnType1", [](Market& m) { m.surfaceType = 1; m.timeInterpolation = 5; },
     "VolatilitySurface: time interpolation 5 needs surface type 0, 2, 4 or 5"},
    {"interpolation5OnType10", [](Market& m) { m.surfaceType = 10; m.timeInterpolation = 5; },
     "VolatilitySurface: time interpolation 5 needs surface type 0, 2, 4 or 5"},
    {"nanRate", [](Market& m) { m.rf[0] = kNaN; }, "VolatilitySurface: interest rates must be finite numbers"},
    {"zeroDiscountFactor", [](Market& m) { m.rateType = 3; m.rd = {0.99, 0.0}; m.rf = {0.99, 0.98}; },
     "VolatilitySurface: interest rates must be finite numbers"},
    {"nanFly", [](Market& m) { m.fly10[1] = kNaN; }, " Newton-Raphson failed."},
    {"negativeWingVol", [](Market& m) { m.fly10[1] = -0.09; }, " Newton-Raphson failed."},
    // A 25-delta put volatility so high that its strike falls below the 10-delta put's.
    {"crossedWings", [](Market& m) { m.fly25[1] = 0.12; m.fly10[1] = 0.0; },
     "VolatilitySurface: smile pillars are not in increasing order"},
    {"surfaceType11", [](Market& m) { m.surfaceType = 11; }, "VolatilitySurface: surface type must be 0 to 10"},
};

class VolatilitySurfaceRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(VolatilitySurfaceRefusals, Text) {
    Market m;
    GetParam().edit(m);
    // The whole text is compared, including the leading space of the Newton-Raphson one, so a
    // change of wording in the engine has to be made in the table as well.
    EXPECT_EQ(thrownText([&] { m.build(); }), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Inputs, VolatilitySurfaceRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VolatilitySurfaceRefusals, EnumerationTextsAreStandardStrings) {
    Market m;
    m.atmTypes = {1, 4};
    // These failures arrive as std::string objects, which a handler for std::exception does not
    // catch. Callers of the short constructor need a separate handler for them.
    EXPECT_EQ(kez_test::thrownAs<std::string>([&] { m.build(); }), "ATMVolType is an invalid enumeration: 4");
    // Reset before the next edit; otherwise the invalid ATM type would still be there and could be
    // the one reported.
    m = Market();
    m.deltaTypes = {2, 0};
    EXPECT_EQ(kez_test::thrownAs<std::string>([&] { m.build(); }), "DeltaType is an invalid enumeration: 2");
    m = Market();
    m.flyTypes = {2, 0};
    EXPECT_EQ(kez_test::thrownAs<std::string>([&] { m.build(); }), "ButterflySpreadType is an invalid enumeration: 0");
}

TEST(VolatilitySurfaceRefusals, AcceptedEdges) {
    // A delivery on the spot date, and spot 0 passes the input checks (the smile then fails).
    Market m;
    // The first expiry moves along with the delivery, since a delivery before its expiry is
    // refused. The rate time becomes 0 while the volatility time is still 2 days, and the build
    // must cope with both.
    m.deliveries[0] = kSpot;
    m.expiries[0] = kSpot;
    EXPECT_NO_THROW(m.build());
    m = Market();
    m.spot = 0.0;
    EXPECT_EQ(thrownText([&] { m.build(); }), " Newton-Raphson failed.");
    // Type 5 ignores short-date inputs of different lengths.
    m = Market();
    m.shortDays = {45680, 45690, 45700};
    m.shortWeights = {1, 1};
    EXPECT_NO_THROW(m.build());
}

// --- Full form --------------------------------------------------------------------------------

struct FullForm {
    // Supplies the inputs common to both constructors. Its callRatios, putRatios, shortDays and
    // shortWeights are not passed on by build(), so setting them here has no effect.
    Market m;
    // Extrapolating the 5-delta wing and quoting it exclude each other: a test that fills fly5 and
    // rr5 must first set this to false.
    bool extrapolate5 = true;
    bool extrapolate1 = true;
    std::vector<double> fly5, fly2, rr5, rr2;
    // Domestic first, then foreign, each 360 or 365. Either both are given or none, and none is
    // refused for deposit rates.
    std::vector<std::int32_t> dayCounts;
    VolatilitySurface build() const {
        return VolatilitySurface(m.ref, m.spotDate, m.spot, m.putMinusCall, m.plain, extrapolate5, extrapolate1,
                                 m.rateType, m.surfaceType, m.timeInterpolation, m.expiries, m.deliveries, m.atm,
                                 m.fly25, m.fly10, m.rr25, m.rr10, m.rd, m.rf, m.deltaTypes, m.atmTypes, m.flyTypes,
                                 fly5, fly2, rr5, rr2, dayCounts);
    }
};

TEST(VolatilitySurfaceFullForm, DayCountsAndDepositRates) {
    FullForm f;
    f.dayCounts = {360};
    EXPECT_EQ(bareText([&] { f.build(); }), "VolatilitySurface: if specified both foreign and domestic day counts are required");
    f.dayCounts = {360, 364};
    EXPECT_EQ(bareText([&] { f.build(); }), "VolatilitySurface: foreign day count must be 360 or 365");
    f.dayCounts = {300, 365};
    EXPECT_EQ(bareText([&] { f.build(); }), "VolatilitySurface: domestic day count must be 360 or 365");
    f.dayCounts = {};
    f.m.rateType = 1;
    EXPECT_EQ(bareText([&] { f.build(); }), "VolatilitySurface: day count convention is required for DEPOSIT RateType");
    // Deposit rates: 90 days at 1.8% on 360 is the factor 1 / (1 + 0.018 * 90 / 360).
    f.dayCounts = {360, 365};
    // By hand: ln(1 + 0.018 x 90/360) = 0.0044899, times 365/90 gives 0.018209. The quoted 1.8%
    // simple rate on 360 days is thus stored as a continuous rate on 365 days.
    const VolatilitySurface v = f.build();
    EXPECT_NEAR(v.domesticRates()[0], std::log(1.0 + 0.018 * 90.0 / 360.0) * 365.0 / 90.0, 1e-14);
    // From a year on, annual compounding: (1 + r)^(-367/365).
    EXPECT_NEAR(v.foreignRates()[1], std::log(1.045) * 367.0 / 365.0 * 365.0 / 367.0, 1e-14);
    // Other failures than plain texts become one text.
    f.m.atmTypes = {1, 4};
    // The short constructor lets the same invalid ATM type out with its own text, while this form
    // replaces it by a general one and the detail is lost to the caller.
    EXPECT_EQ(bareText([&] { f.build(); }), "VolatilitySurface: error in constructor 2");
}

TEST(VolatilitySurfaceFullForm, PillarCountsAndTypeMapping) {
    struct Case {
        std::int32_t type;
        bool extrapolate5, extrapolate1, quoted5, quoted2;
        std::int32_t pillars, storedType;
        bool extended, inverted;
    };
    // Types 2 and 3 give 7 pillars, types 1 and 10 give 9, and types 8 and 9 give 13; whether the
    // outer wings are quoted or extrapolated does not change the count. Rows with quoted wings
    // switch off the matching extrapolation flag. Types 6, 8 and 9 are stored under a base type,
    // so what was asked for is seen in the inverted and extended flags.
    const Case cases[] = {
        {5, true, true, false, false, 5, 5, false, false},    {1, true, true, false, false, 9, 1, false, false},
        {3, true, false, false, false, 7, 3, false, false},   {1, false, true, true, false, 9, 1, false, false},
        {1, false, false, true, true, 9, 1, false, false},    {10, true, true, false, false, 9, 10, false, false},
        {8, true, true, false, false, 13, 5, true, false},    {9, true, true, false, false, 13, 0, true, false},
        {6, true, true, false, false, 5, 0, false, true},     {2, false, false, true, false, 7, 2, false, false},
    };
    for (const Case& c : cases) {
        FullForm f;
        f.m.surfaceType = c.type;
        f.extrapolate5 = c.extrapolate5;
        f.extrapolate1 = c.extrapolate1;
        if (c.quoted5) {
            f.fly5 = {0.03, 0.035};
            f.rr5 = {0.04, 0.05};
        }
        if (c.quoted2) {
            f.fly2 = {0.05, 0.06};
            f.rr2 = {0.06, 0.07};
        }
        const VolatilitySurface v = f.build();
        EXPECT_EQ(v.pillarCount(), c.pillars) << c.type;
        EXPECT_EQ(v.surfaceType(), c.storedType) << c.type;
        EXPECT_EQ(v.extendedWings(), c.extended) << c.type;
        EXPECT_EQ(v.inverted(), c.inverted) << c.type;
        EXPECT_EQ(v.implicitSplineEnds(), c.type == 4 || c.type == 10) << c.type;
        EXPECT_EQ(v.strikeAxis()[1].size(), c.inverted ? 60u : static_cast<std::size_t>(c.pillars)) << c.type;
    }
}

TEST(VolatilitySurfaceFullForm, ExtrapolatedWings) {
    // Hand computation for the one-year expiry: D = 100 x 0.5 exp(-0.045 x 367/365) (spot delta).
    FullForm f;
    f.m.surfaceType = 3;
    const VolatilitySurface v = f.build();
    // In percent, like the 25, 10, 5 and 1 used below: about 47.788, the delta at which the wing's
    // quote is taken to be zero.
    const double D = 50.0 * std::exp(-0.045 * 367.0 / 365.0);
    // h is the slope of the line from zero at D to the 25-delta quote, l the 10-delta quote's
    // excess over that line per delta point, and g the slope between the two quotes. For the fly
    // at 5 delta: h = -0.00021941, l = 0.00064725, g = -0.00086667, so 0.005 + 0.017333 + 5 x
    // 0.00064725 = 0.02557. The factors 5 and 9 are the distances from 10 delta.
    const auto at = [D](double q25, double q10, double x) {
        const double h = -q25 / (D - 25.0);
        const double l = (q10 - (10.0 * h - h * D)) / 15.0;
        const double g = (q10 - q25) / -15.0;
        return q25 + g * (x - 25.0) + (x == 5.0 ? 5.0 : 9.0) * l;
    };
    EXPECT_NEAR(v.fly5()[1], std::max(0.0, at(0.005, 0.018, 5.0)), 1e-15);
    EXPECT_NEAR(v.fly1()[1], std::max(0.0, at(0.005, 0.018, 1.0)), 1e-15);
    // Flies are floored at zero but risk reversals are not, because a risk reversal may rightly
    // have either sign.
    EXPECT_NEAR(v.riskReversal5()[1], at(0.02, 0.035, 5.0), 1e-15);
    EXPECT_NEAR(v.riskReversal1()[1], at(0.02, 0.035, 1.0), 1e-15);
    // Type 1 keeps the outer wings outside the 10-delta ones: a 10-delta fly below the 25-delta one
    // extrapolates inward, and the 10-delta quotes replace the outer ones.
    f.m.surfaceType = 1;
    // For the one-year expiry the formula above would give about 0.0021 at 5 delta, below the
    // 10-delta fly of 0.0055. The fly and the risk reversal are then replaced together, so the
    // outer pillar keeps a consistent pair of quotes.
    f.m.fly10 = {0.0045, 0.0055};
    f.m.fly25 = {0.006, 0.008};
    const VolatilitySurface mono = f.build();
    EXPECT_EQ(mono.fly5()[1], 0.0055);
    EXPECT_EQ(mono.riskReversal5()[1], 0.035);
    EXPECT_GE(mono.fly1()[1], 0.0);
}

TEST(VolatilitySurfaceFullForm, QuotedWingRefusals) {
    FullForm f;
    // Each step below cures the fault just reported and brings in the next, so the statements
    // depend on their order. extrapolate1 stays true throughout; quoting the 2-delta wing beside
    // it is not what these texts report.
    f.fly5 = {0.03, 0.03};
    f.rr5 = {0.01, 0.01};
    EXPECT_EQ(bareText([&] { f.build(); }), "checkParameters: can't extrap to 5 delta and enter 5 delta flys");
    f.extrapolate5 = false;
    f.rr5.clear();
    EXPECT_EQ(bareText([&] { f.build(); }), "checkParameters: must input 5 delta RR and flys or nothing");
    f.rr5 = {0.01, 0.01};
    f.fly2 = {0.05, 0.05};
    EXPECT_EQ(bareText([&] { f.build(); }), "checkParameters: must input either no 2 delta RR and flys, or both");
    f.rr2 = {0.01};
    EXPECT_EQ(bareText([&] { f.build(); }), "checkParameters: all input vectors must be the same size");
    f.rr2 = {0.01, 0.01};
    f.fly5 = {-0.01, 0.03};
    EXPECT_EQ(bareText([&] { f.build(); }), "VolatilitySurface: 5 delta flys must be positive");
    f.fly5 = {0.03, 0.03};
    f.fly2 = {0.05, -0.05};
    EXPECT_EQ(bareText([&] { f.build(); }), "VolatilitySurface: 2 Delta flys must be positive");
}

// --- Pillar layout ------------------------------------------------------------------------------

TEST(VolatilitySurfaceSmile, LogMoneynessAxes) {
    Market m;
    m.surfaceType = 0;
    const VolatilitySurface v0 = m.build();
    const VolatilitySurface v5 = Market().build();
    const double F = v5.forwards()[1];
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(v0.strikeAxis()[1][i], std::log(v5.strikeAxis()[1][i] / F), 1e-14);
        // The values of type 0 are squared volatilities. As this expiry's time is 1, the check
        // does not tell a squared volatility from a total variance.
        EXPECT_NEAR(v0.smileValues()[1][i], v5.smileValues()[1][i] * v5.smileValues()[1][i], 1e-15);
    }
    m.surfaceType = 10;
    const VolatilitySurface v10 = m.build();
    // With nine pillars the ATM point is index c = 4. The 25-delta call at index 5 has ln(K / F) =
    // 0.08004, which divided by 0.1² x 1 gives about 8.0.
    ASSERT_EQ(v10.pillarCount(), 9);
    // The 25-delta call sits at c + 1 = 5, scaled by ATM^2 T.
    EXPECT_NEAR(v10.strikeAxis()[1][5], std::log(v5.strikeAxis()[1][3] / F) / (0.01 * 1.0), 1e-12);
    // Far points: vol25 + 2.3 |vol10 - vol25| on each side.
    EXPECT_NEAR(v10.smileValues()[1][8], 0.115 + 2.3 * (0.1355 - 0.115), 1e-15);
    // The absolute difference pushes the far point above the 25-delta volatility whichever quote
    // is larger: 0.095 + 2.3 x 0.0055 = 0.10765 here, and 0.115 + 2.3 x 0.0205 = 0.16215 on the
    // call side.
    EXPECT_NEAR(v10.smileValues()[1][0], 0.095 + 2.3 * std::fabs(0.1005 - 0.095), 1e-15);
    // Delta axes are forward put deltas: 0.25 and 0.10 put pillars.
    EXPECT_NEAR(v5.deltaAxis()[1][1], 0.25 * std::exp(0.045 * 367.0 / 365.0), 1e-12);
    EXPECT_NEAR(v5.deltaAxis()[1][2], 0.5, 1e-15);
}

// --- Solvers ------------------------------------------------------------------------------------

TEST(VolatilitySurfaceSolvers, StrikeFromDeltaReproducesTheDelta) {
    for (std::int32_t type : {5, 0}) {
        Market m;
        m.surfaceType = type;
        const VolatilitySurface v = m.build();
        const double t = 367.0 / 365.0;
        const double F = v.forwards()[1];
        for (double delta : {0.05, 0.10, 0.18, 0.25, 0.40, 0.60}) {
            for (std::int32_t callPut : {0, 1}) {
                const double K = v.solveStrikeFromDelta(callPut, kExpiry2, kDelivery2, delta, 1, 2, false);
                // The volatility is read again at the solved strike and the delta recomputed from
                // both. This tests that strike and volatility agree with each other on the smile,
                // not merely that some strike was returned.
                const double vol = v.VolatilityFromStrike(kExpiry2, kDelivery2, K, 2);
                const double d1 = (std::log(F / K) + vol * vol / 2.0) / vol;
                const double got = std::exp(-0.045 * t) * kez::normalCdf(callPut == 1 ? d1 : -d1);
                EXPECT_NEAR(got, delta, 1e-9) << type << " " << callPut << " " << delta;
            }
        }
        // The 25-delta put pillar's strike comes back.
        EXPECT_NEAR(v.solveStrikeFromDelta(0, kExpiry2, kDelivery2, 0.25, 1, 2, false),
                    type == 5 ? v.strikeAxis()[1][1] : F * std::exp(v.strikeAxis()[1][1]), 1e-8);
    }
}

// Forward deltas read on a spot-delta smile put the 25-delta call between the 25- and 10-delta call
// pillars, the last interval of the row: the strike must come from that interval, not from a far
// root where the linearly continued smile turns the call delta up again. Strikes run in delta order
// from the far put wing to the far call wing, each with its delta, on both smiles on strikes.
TEST(VolatilitySurfaceSolvers, StrikeFromDeltaStaysOnTheQuotedBranch) {
    for (std::int32_t type : {5, 0}) {
        Market m;
        m.surfaceType = type;
        const VolatilitySurface v = m.build();
        const double t = 367.0 / 365.0;
        const double F = v.forwards()[1];
        // Brings both types to strikes: type 5 stores them directly, type 0 stores ln(K / F).
        const auto pillar = [&](std::size_t i) {
            return type == 5 ? v.strikeAxis()[1][i] : F * std::exp(v.strikeAxis()[1][i]);
        };
        for (bool forward : {true, false}) {
            SCOPED_TRACE(std::to_string(type) + (forward ? " forward" : " spot"));
            const double scale = forward ? 1.0 : std::exp(-0.045 * t);
            // Restarted for each pair of type and delta convention but carried over from puts to
            // calls, so the 45-delta call strike must also lie above the 45-delta put strike.
            double previous = 0.0;
            // Puts from 3 to 45 delta, then calls from 45 down to 3 delta.
            const double deltas[] = {0.03, 0.05, 0.10, 0.18, 0.25, 0.32, 0.45};
            for (std::int32_t callPut : {0, 1}) {
                for (std::size_t j = 0; j < 7; ++j) {
                    // Calls are read backwards, from deltas[6] = 0.45 at j = 0 to deltas[0] = 0.03
                    // at j = 6, because a call's delta falls as the strike rises.
                    const double delta = deltas[callPut == 1 ? 6 - j : j];
                    const double K = v.solveStrikeFromDelta(callPut, kExpiry2, kDelivery2, delta, 1, 2, forward);
                    const double vol = v.VolatilityFromStrike(kExpiry2, kDelivery2, K, 2);
                    const double d1 = (std::log(F / K) + vol * vol / 2.0) / vol;
                    EXPECT_NEAR(scale * kez::normalCdf(callPut == 1 ? d1 : -d1), delta, 1e-9)
                        << callPut << " " << delta;
                    EXPECT_GT(K, previous) << callPut << " " << delta;
                    // The highest quoted volatility is 0.1355, so this bound leaves room for the
                    // continued wings down to 3 delta, yet a root far out on the rising line would
                    // exceed it.
                    EXPECT_LT(vol, 0.25) << callPut << " " << delta;
                    previous = K;
                }
            }
            EXPECT_LT(previous, 1.5 * F);
            const double call25 = v.solveStrikeFromDelta(1, kExpiry2, kDelivery2, 0.25, 1, 2, forward);
            // A forward call delta of 0.25 equals a spot delta of 0.25 x 0.95576 = 0.2389. That
            // lies between the spot pillars 0.25 and 0.10, so the strike falls strictly between
            // them; read as a spot delta it is the pillar itself.
            if (forward) {
                EXPECT_GT(call25, pillar(3));
                EXPECT_LT(call25, pillar(4));
            } else {
                EXPECT_NEAR(call25, pillar(3), 1e-8);
            }
        }
    }
}

TEST(VolatilitySurfaceSolvers, VolatilityAtAStrikeOnADeltaSmile) {
    Market m;
    // On a delta axis a strike has no fixed position, since its delta depends on the volatility
    // being looked for. The two have to be solved together, hence the 1e-9 tolerance below.
    m.surfaceType = 2;
    const VolatilitySurface v2 = m.build();
    const VolatilitySurface v5 = Market().build();
    // At the pillar strikes the delta-space smile gives the pillar volatilities.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(v2.VolatilityFromStrike(kExpiry2, kDelivery2, v5.strikeAxis()[1][i], 2), v5.smileValues()[1][i],
                    1e-9)
            << i;
    EXPECT_EQ(bareText([&] { v2.VolatilityFromStrike(kExpiry2, kDelivery2, -1.0, 2); }),
              "VolatilityFromStrike: negative strike entered");
}

TEST(VolatilitySurfaceSolvers, DeltaQueriesOnAStrikeSmile) {
    const VolatilitySurface v = Market().build();
    // The 10-delta spot put and call are pillars.
    EXPECT_NEAR(v.GetVolatility(0.10, kExpiry2, 1, 0), 0.1005, 1e-9);
    // The arguments left out default to a spot delta: 0.10 lands on the pillar without rescaling,
    // and the result is the pillar's own volatility 0.10 + 0.018 + 0.0175.
    EXPECT_NEAR(v.GetVolatility(0.10, kExpiry2, 1, 1), 0.1355, 1e-9);
}

TEST(VolatilitySurfaceQueries, FailuresOfQueries) {
    Market m;
    m.plain = false;
    m.surfaceType = 2;
    const VolatilitySurface adjusted = m.build();
    // An unadjusted call delta c converts to the put delta 1 - c. Premium-adjusted call and put
    // deltas add up to K / F instead, which needs the strike, so a call delta cannot be looked up
    // directly on this axis.
    EXPECT_EQ(bareText([&] { adjusted.EvaluateVolatility(1, 1, kExpiry2, kDelivery2, 0.25, 1, 2, true); }),
              "EvaluateVolatility: only interpolate on put deltas on LHS(percent) surface");
    m.surfaceType = 10;
    const VolatilitySurface v10 = m.build();
    EXPECT_EQ(bareText([&] { v10.EvaluateVolatility(0, 1, kExpiry2, kDelivery2, 0.25, 1, 2, true); }),
              "EvaluateVolatility: only interpolate on Strike for MUREX_LOG_MONEYNESS");
    // A spline across expiries needs 8 of them.
    m = Market();
    m.timeInterpolation = 3;
    const VolatilitySurface spline = m.build();
    // Building with two expiries succeeds; the failure comes with the first query that falls
    // between expiries. It is a std::out_of_range, unlike the plain texts above, so callers must
    // handle both kinds.
    EXPECT_EQ(kez_test::thrownAs<std::out_of_range>([&] { spline.GetVolatility(7.0, kMidDate, 2); }),
              "VolatilitySurface: spline time interpolation needs 8 expiries");
    // Before the first expiry the first smile answers; NaN strikes give NaN.
    const VolatilitySurface v = Market().build();
    EXPECT_EQ(v.GetVolatility(7.0, kRef + 10, 2), v.GetVolatility(7.0, kExpiry1, 2));
    EXPECT_TRUE(std::isnan(v.GetVolatility(kNaN, kMidDate, 2)));
    EXPECT_EQ(bareText([&] { v.GetVolatility(-7.0, kMidDate, 2); }), "VolatilityFromStrike: negative strike entered");
    // Far wings never give a negative volatility.
    EXPECT_GE(v.GetVolatility(1e6, kExpiry2, 2), 0.0);
    EXPECT_GE(v.GetVolatility(1e-6, kExpiry2, 2), 0.0);
}

TEST(VolatilitySurfaceQueries, TimeInterpolations) {
    // At a pillar date linear and total-variance interpolation give that pillar's smile; between
    // them, linear in volatility or in total variance by hand from the two pillar values.
    const VolatilitySurface v2 = Market().build();
    Market m;
    m.timeInterpolation = 1;
    const VolatilitySurface v1 = m.build();
    m.timeInterpolation = 5;
    const VolatilitySurface v5 = m.build();
    const double G = v2.GetVolatility(7.0, kExpiry1, 2);
    const double H = v2.GetVolatility(7.0, kExpiry2, 2);
    EXPECT_NEAR(v1.GetVolatility(7.0, kExpiry2, 2), H, 1e-15);
    // Expiry times from the reference date: 90 and 365 days; the query 200 days.
    const double W = 1.0, T = 200.0 / 365.0, a = 90.0 / 365.0, wc = (T - a) / (W - a);
    // wc is (200 - 90) / (365 - 90) = 0.4, so linear interpolation adds 0.4 of the difference to
    // the first volatility. The next line applies the same weight to volatility squared times time
    // and divides by the query's own time.
    EXPECT_NEAR(v1.GetVolatility(7.0, kMidDate, 2), G + (H - G) * wc, 1e-14);
    EXPECT_NEAR(v2.GetVolatility(7.0, kMidDate, 2), std::sqrt((a * G * G + (W * H * H - a * G * G) * wc) / T), 1e-14);
    // Per-pillar variance interpolation meets the pillar smile at the pillar date.
    EXPECT_NEAR(v5.GetVolatility(7.0, kExpiry2, 2), H, 1e-12);
    EXPECT_GT(v5.GetVolatility(7.0, kMidDate, 2), 0.09);
}

TEST(VolatilitySurfaceQueries, EightExpirySpline) {
    Market m;
    m.expiries.clear();
    m.deliveries.clear();
    m.atm.clear();
    // Expiries at 40, 80, up to 360 days, one more than the spline's minimum of 8. Deliveries keep
    // the same gaps from spot, so each falls two days after its expiry.
    for (int i = 1; i <= 9; ++i) {
        m.expiries.push_back(kRef + 40 * i);
        m.deliveries.push_back(kSpot + 40 * i);
        m.atm.push_back(0.09 + 0.002 * i);
    }
    // Every per-expiry vector has to grow from two entries to nine, or the size check refuses the
    // surface.
    m.fly25.assign(9, 0.004);
    m.fly10.assign(9, 0.014);
    m.rr25.assign(9, 0.015);
    m.rr10.assign(9, 0.028);
    m.rd.assign(9, 0.02);
    m.rf.assign(9, 0.04);
    m.deltaTypes.assign(9, 0);
    m.atmTypes.assign(9, 1);
    m.flyTypes.assign(9, 2);
    for (std::int32_t method : {3, 4}) {
        m.timeInterpolation = method;
        const VolatilitySurface v = m.build();
        for (int i = 1; i <= 9; ++i) {
            EXPECT_NEAR(v.ATMVolAtDate(kRef + 40 * i), 0.09 + 0.002 * i, 1e-14) << method;
            EXPECT_NEAR(v.GetVolatility(v.atmStrikes()[i - 1], kRef + 40 * i, 2), 0.09 + 0.002 * i, 1e-12);
        }
        // ATM vols on a straight line in time stay on it (method 3 splines the vols themselves).
        if (method == 3) {
            // Day 100 is 2.5 steps of 40 days, so the line gives 0.09 + 0.005 = 0.095. A straight
            // line is reproduced by a cubic spline; method 4 is checked at the expiries alone.
            EXPECT_NEAR(v.ATMVolAtDate(kRef + 100), 0.09 + 0.002 * 2.5, 1e-12);
        }
    }
}

TEST(VolatilitySurfaceQueries, DeliveryDatesAndViews) {
    const VolatilitySurface v = Market().build();
    EXPECT_EQ(v.DeliveryDate(kExpiry2), kDelivery2);
    EXPECT_EQ(v.DeliveryDate(kExpiry1), kDelivery1);
    EXPECT_EQ(v.DeliveryDate(kExpiry2 + 100), kDelivery2);
    const auto view = v.ViewVolatilities();
    // Two rows per expiry: first the expiry and delivery dates, then the volatilities from the put
    // wing to the call wing. Expiry i is therefore found at rows 2i and 2i + 1.
    ASSERT_EQ(view.size(), 4u);
    EXPECT_EQ(view[2], (std::vector<double>{kExpiry2, kDelivery2}));
    EXPECT_EQ(view[3], v.smileValues()[1]);
    Market m;
    m.surfaceType = 0;
    // Type 0 stores squared volatilities, but the view gives the volatility 0.1005 back.
    EXPECT_NEAR(m.build().ViewVolatilities()[3][0], 0.1005, 1e-15);
}

TEST(VolatilitySurfaceQueries, ShortDateWeightsOnTheAtmCurve) {
    // Type 10 with weights: between the pillars the variance moves with the cumulative weights,
    // here all of it in the first half of the gap.
    Market m;
    m.surfaceType = 10;
    m.shortDays = {kExpiry1, kExpiry1 + 50, kExpiry2};
    // The single weight falls on the middle date, so the cumulative weight jumps from 0 to 1/365
    // there and stays level up to the second expiry.
    m.shortWeights = {0.0, 1.0, 0.0};
    const VolatilitySurface v = m.build();
    const double c = 90.0 / 365.0, e = 1.0, g = (kExpiry1 + 50.0 - kRef) / 365.0;
    // The full increase is already counted at the middle date, so V equals the second expiry's
    // variance 0.01. Over g = 140/365 this gives a volatility of about 0.1615, against about
    // 0.0974 if variance grew with calendar time.
    const double V = 0.095 * 0.095 * c + (0.01 * e - 0.095 * 0.095 * c);
    EXPECT_NEAR(v.ATMVolAtDate(kExpiry1 + 50), std::sqrt(V / g), 1e-14);
    EXPECT_NEAR(v.shortDateCumulativeWeights()[1], 1.0 / 365.0, 1e-17);
}

TEST(VolatilitySurfaceCopies, SharedBetweenThreadsAndCopiedByValue) {
    const VolatilitySurface v = Market().build();
    const double expected = v.GetVolatility(7.0, kMidDate, 2);
    const double expectedDelta = v.GetVolatility(0.2, kMidDate, 1, 0);
    std::vector<std::thread> threads;
    // One counter per thread: the threads write to different elements, so no lock is needed, and
    // the counts are read after the joins.
    std::vector<int> mismatches(4, 0);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            for (int j = 0; j < 200; ++j) {
                // Exact comparison is intended: the same query on an unchanged surface must repeat
                // the same arithmetic, so any difference would point to state altered by another
                // thread.
                if (v.GetVolatility(7.0, kMidDate, 2) != expected) ++mismatches[i];
                if (v.GetVolatility(0.2, kMidDate, 1, 0) != expectedDelta) ++mismatches[i];
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    VolatilitySurface copy;
    copy = v;
    EXPECT_EQ(copy.GetVolatility(7.0, kMidDate, 2), expected);
    EXPECT_EQ(copy.smileValues(), v.smileValues());
    // A default-constructed surface can be assigned to, as copy was above, but refuses queries
    // until it holds expiries.
    const VolatilitySurface empty;
    EXPECT_EQ(bareText([&] { empty.GetVolatility(7.0, kMidDate, 2); }), "VolatilitySurface: the surface holds no expiries");
}

} // namespace

namespace {

TEST(VolatilitySurfaceConstruction, CurveFormTakesContinuousZeroRates) {
    // Flat continuous curves at 2% and 4.5%: the engine's rates are those zero rates.
    const kez::Date ref(kRef);
    const auto flat = [&](double r) {
        kez::YieldCurve curve(ref, std::vector<kez::Date>{ref + 20000}, std::vector<double>{r}, kez::Continuous, 1, 2);
        // Days over 365 is also how the engine counts its times, so a flat 2% on the curve comes
        // out as 2% in the engine without conversion.
        curve.m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
        return curve;
    };
    const Market m;
    const VolatilitySurface v(ref, kez::Date(kSpot), m.spot, false, true, 2, 5, 2,
                              std::vector<kez::Date>{kez::Date(kExpiry1), kez::Date(kExpiry2)},
                              std::vector<kez::Date>{kez::Date(kDelivery1), kez::Date(kDelivery2)}, m.atm, m.fly25,
                              m.fly10, m.rr25, m.rr10, flat(0.02), flat(0.045), m.deltaTypes, m.atmTypes, m.flyTypes,
                              {}, {}, {}, {});
    EXPECT_NEAR(v.domesticRates()[0], 0.02, 1e-12);
    EXPECT_NEAR(v.foreignRates()[1], 0.045, 1e-12);
}

TEST(VolatilitySurfaceSmile, FarWingsOfTheLogMoneynessType) {
    Market m;
    m.surfaceType = 10;
    m.callRatios = {1.5, 1.5};
    const VolatilitySurface v = m.build();
    const double t = 367.0 / 365.0, T = 1.0, F = v.forwards()[1];
    // The given call ratio 1.5 yields 0.14575. The put ratios are left empty, so the put side uses
    // 2.3 and yields 0.10765.
    const double farCall = 0.115 + 1.5 * (0.1355 - 0.115);
    const double farPut = 0.095 + 2.3 * std::fabs(0.1005 - 0.095);
    // ATM volatility squared times expiry time, the divisor of this type's axis; multiplying by it
    // turns a pillar back into ln(K / F).
    const double scale = 0.01 * T;
    // Pillars c + 4 and c - 4 hold the 0.01-delta points: forward call delta 1e-4 exp(rf t) there.
    const double Kc = F * std::exp(v.strikeAxis()[1][8] * scale);
    const double Kp = F * std::exp(v.strikeAxis()[1][0] * scale);
    const double d1c = (std::log(F / Kc) + farCall * farCall / 2) / farCall;
    const double d1p = (std::log(F / Kp) + farPut * farPut / 2) / farPut;
    // 0.01 delta is in percent, hence 1e-4. It is a spot delta, and exp(rf t) turns it into the
    // forward delta that N(d1) gives.
    EXPECT_NEAR(kez::normalCdf(d1c), 1e-4 * std::exp(0.045 * t), 1e-15);
    EXPECT_NEAR(kez::normalCdf(-d1p), 1e-4 * std::exp(0.045 * t), 1e-15);
    EXPECT_EQ(v.smileValues()[1][8], farCall);
    // Index 7 carries the same volatility as index 8, so the smile is level over the last call
    // interval.
    EXPECT_EQ(v.smileValues()[1][7], farCall);
}

TEST(VolatilitySurfaceSmile, ExtendedWings) {
    for (bool plain : {true, false}) {
        Market m;
        m.surfaceType = 8;
        m.plain = plain;
        const VolatilitySurface v = m.build();
        ASSERT_EQ(v.pillarCount(), 13);
        const std::vector<double>& d = v.deltaAxis()[1];
        const std::vector<double>& K = v.strikeAxis()[1];
        const std::vector<double>& vol = v.smileValues()[1];
        EXPECT_EQ((std::vector<double>{d[0], d[1], d[2], d[3]}), (std::vector<double>{0.005, 0.01, 0.02, 0.05}));
        for (std::size_t i = 1; i < K.size(); ++i) EXPECT_GT(K[i], K[i - 1]) << plain << " " << i;
        const double F = v.forwards()[1];
        // Chooses the delta convention of the Market: N(-d1) when unadjusted, K / F x N(-d2) when
        // premium-adjusted. As elsewhere, the expiry time of 1 drops out.
        const auto putDelta = [&](double k, double s) {
            const double d1 = (std::log(F / k) + s * s / 2) / s;
            return plain ? kez::normalCdf(-d1) : k / F * kez::normalCdf(-(d1 - s));
        };
        // Each new point's delta coordinate is its put delta at its own strike and volatility.
        for (std::size_t i : {0u, 3u, 9u, 12u}) EXPECT_NEAR(putDelta(K[i], vol[i]), d[i], 1e-8) << plain << " " << i;
        if (plain) {
            // The last point is the 0.005-delta call written as a put delta, 1 - 0.005. That
            // relation holds for unadjusted deltas, so the premium-adjusted case is left to the
            // general check above.
            EXPECT_NEAR(d[12], 0.995, 1e-15);
        }
    }
}

TEST(VolatilitySurfaceSmile, SettingSmileFliesAgainMatchesANewEngine) {
    for (std::int32_t type : {5, 1, 10}) {
        Market m;
        m.surfaceType = type;
        // Uses the longer constructor with both extrapolation flags on, so the 5-delta and 1-delta
        // flies derive from the flies passed in. Resetting the flies must recompute these too, or
        // the outer pillars would keep the old quotes.
        const auto full = [&](double f25, double f10) {
            return VolatilitySurface(m.ref, m.spotDate, m.spot, false, true, true, true, 2, type, 2, m.expiries,
                                     m.deliveries, m.atm, {f25, f25}, {f10, f10}, m.rr25, m.rr10, m.rd, m.rf,
                                     m.deltaTypes, m.atmTypes, m.flyTypes, {}, {}, {}, {}, {});
        };
        VolatilitySurface reused = full(0.004, 0.014);
        reused.SetSmileFlies({0.006, 0.006}, {0.02, 0.02});
        const VolatilitySurface fresh = full(0.006, 0.02);
        // Exact equality: resetting has to go through the same arithmetic as building, with
        // nothing left over from the earlier flies.
        EXPECT_EQ(reused.smileValues(), fresh.smileValues()) << type;
        EXPECT_EQ(reused.strikeAxis(), fresh.strikeAxis()) << type;
        EXPECT_EQ(reused.deltaAxis(), fresh.deltaAxis()) << type;
        EXPECT_EQ(reused.fly5(), fresh.fly5()) << type;
        EXPECT_EQ(reused.GetVolatility(7.0, kMidDate, 2), fresh.GetVolatility(7.0, kMidDate, 2)) << type;
    }
}

TEST(VolatilitySurfaceSmile, AHandedOutTrialEngineStaysAsItWas) {
    kez::FlySolver s(kRef, kSpot, 7.10, false, true, 2, 5, kExpiry2, kDelivery2, 0.10, 0.02, 0.035, 0.02, 0.045, 0,
                     1, {});
    // The market flies are set before the solver is asked for its first trial surface.
    s.SetMarketFlySpreads(0.005, 0.018);
    s.SolveTheoreticalFlySpreads({0.005, 0.018});
    // Holding the pointer makes the trial surface shared. The next solve must then put a new
    // surface in its place rather than alter this one under its holder.
    const boost::shared_ptr<VolatilitySurface> held = s.m_trialSurface;
    // A copy by value; a reference would change together with the surface and the comparison below
    // could not fail.
    const std::vector<std::vector<double>> before = held->smileValues();
    s.SolveTheoreticalFlySpreads({0.007, 0.02});
    EXPECT_EQ(held->smileValues(), before);
    EXPECT_NE(s.m_trialSurface, held);
    // The solver works on a single expiry, so the new trial surface carries a one-entry fly vector
    // with the latest value.
    EXPECT_EQ(s.m_trialSurface->fly25(), std::vector<double>{0.007});
}

} // namespace

}  // namespace volatility_surface_test
}  // namespace
