// The overnight-rate curve's exact solves: a solve that stalls short of a fit raises naming the
// instrument instead of returning; sets that the plain Broyden steps give up on are fitted by the
// damped retry; non-finite quotes and fixings raise naming them.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "overnight/OvernightFixtures.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace overnight_solve_fault_test {

using namespace kez;
using namespace kez_test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Quote {
    int months;
    double rate;
};

// Annual OIS from the reference date to reference + months (Following), Act/360, labelled by
// their months.
CalibrationSetPtr oisSet(const Date& reference, const std::vector<Quote>& quotes, const Calendar& calendar) {
    auto set = boost::make_shared<CalibrationSet>();
    for (const Quote& q : quotes) {
        OisTerms terms;
        terms.start = reference;
        terms.end = calendar.Adjust(reference.Advance(q.months, Months), Following);
        terms.rate = q.rate;
        terms.tenor = std::to_string(q.months) + "M";
        set->add(makeOis(terms, calendar));
    }
    return set;
}

double fairRate(const OvernightIndexSwapPtr& swap, const OvernightRateCurvePtr& curve) {
    const YieldCurvePtr c = curve->m_selfPtr;
    return swap->FairValue(c, c, c, c, 1.0);
}

// The market of the stalled solve: the 30Y quote lies above any rate the 30Y swap can fair at.
const Date kStallReference(12, 7, 2022);
const std::vector<Quote> kStallQuotes{{2, 0.0011},   {3, 0.0038},   {6, 0.0097},   {12, 0.0218}, {24, 0.0406},
                                      {48, 0.0652},  {180, 0.1103}, {300, 0.1210}, {360, 0.1236}};

} // namespace

TEST(OvernightSolveFaults, StalledSolveRaisesNamingTheInstrumentThatDoesNotFit) {
    const auto calendar = boost::make_shared<Calendar>();
    const CalibrationSetPtr set = oisSet(kStallReference, kStallQuotes, *calendar);

    // Reproduction: the plain steps stop on a small step with the last pillar at 72.86 % and the
    // 30Y swap fairing at 12.2516 %, 11 bp short of its quote.
    CurveSettings unsolved;
    unsolved.doNotSolve = true;
    const auto probe = makeCurve(kStallReference, set, calendar, unsolved);
    for (const auto& swap : set->m_overnightIndexSwaps) probe->m_activeInstruments.push_back(swap);
    std::vector<double> guesses;
    for (const Quote& q : kStallQuotes) guesses.push_back(q.rate);
    std::vector<double> residual;
    const std::vector<double> stalled = GlobalSolver(probe->m_objective, guesses, &residual);
    EXPECT_NEAR(stalled.back(), 0.7286, 5e-5);
    const auto& swaps = set->m_overnightIndexSwaps;
    EXPECT_NEAR(fairRate(swaps.back(), probe), 0.122516, 5e-7);

    // Independent bound: the 30Y swap's floating leg is worth at most 1 - DF(30Y) <= 1 per unit
    // notional, and its fixed annuity is at least that of its first 25 annual periods, all within
    // the reach of the first eight swaps. Those eight fit, and 1 / annuity25 is below 12.36 %: no
    // rate after 25 years reprices the 30Y swap.
    const std::vector<Quote> first8(kStallQuotes.begin(), kStallQuotes.end() - 1);
    const auto shortCurve = makeCurve(kStallReference, oisSet(kStallReference, first8, *calendar), calendar);
    for (const auto& swap : shortCurve->m_instrumentsPortfolio->m_overnightIndexSwaps)
        EXPECT_NEAR(fairRate(swap, shortCurve), swap->m_fixedRate, 1e-11) << swap->Label();
    const std::vector<Date>& pay = swaps.back()->m_paymentDates.Dates();
    const std::vector<Date>& accrual = swaps.back()->m_baseDates.Dates();
    double annuity25 = 0.0;
    for (std::size_t k = 1; k <= 25; ++k)
        annuity25 += static_cast<double>(accrual[k] - accrual[k - 1]) / 360.0 * shortCurve->DiscountFactor(pay[k]);
    EXPECT_LT(1.0 / annuity25, 0.1236);

    // Corrected: the build refuses and names the 30Y swap.
    const std::string message = errorMessage([&] { makeCurve(kStallReference, set, calendar); });
    EXPECT_NE(message.find("The curve build process has failed"), std::string::npos) << message;
    EXPECT_NE(message.find("'360M'"), std::string::npos) << message;
}

// Seeded random markets priced off central-bank meetings: in the first year pillars at the
// meetings' effective dates (method 1), later at swap maturities out to thirty years. Each
// market's quotes are the fair rates of its swaps on a curve of random overnight rates at those
// pillars, so each has a fit: the build must find it, every swap at its quote and every pillar at
// the rate it was made from.
TEST(OvernightSolveFaults, RandomMeetingMarketsBuildAndRepriceEverySwap) {
    const auto calendar = boost::make_shared<Calendar>();
    const Date reference(2, 1, 2025);
    std::mt19937 generator(20261217u);
    const auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(generator() - generator.min()) /
                        static_cast<double>(generator.max() - generator.min());
    };
    const int markets = 60;
    int built = 0, plainFailures = 0;
    for (int m = 0; m < markets; ++m) {
        // Meetings every five to eight weeks; in the first year one swap matures before the first
        // meeting and one in each gap between meetings, later swaps yearly out to thirty years.
        std::vector<Date> meetings;
        for (Date d = calendar->Adjust(reference + static_cast<int>(uniform(5, 40)), Following); d < Date(1, 1, 2027);
             d = calendar->Adjust(d + static_cast<int>(uniform(35, 56)), Following))
            meetings.push_back(d);
        auto set = boost::make_shared<CalibrationSet>();
        const auto addSwap = [&](const Date& end) {
            OisTerms terms;
            terms.start = reference;
            terms.end = end;
            terms.tenor = std::to_string(end - reference) + "D";
            set->add(makeOis(terms, *calendar));
        };
        Date from = reference;
        for (std::size_t k = 0; k < meetings.size() && meetings[k] < Date(2, 1, 2026); from = meetings[k++])
            addSwap(calendar->Adjust(from + static_cast<int>(uniform(2, meetings[k] - from - 1)), Preceding));
        for (const int years : {2, 3, 5, 7, 10, 15, 20, 30})
            addSwap(calendar->Adjust(reference.Advance(years, Years), Following));
        CurveSettings settings;
        settings.method = 1;
        settings.meetings = meetings;
        settings.switchDates = {Date(2, 1, 2026)};

        // The generating curve: the same pillars, overnight rates taking random steps between them.
        CurveSettings unsolved = settings;
        unsolved.doNotSolve = true;
        const auto source = makeCurve(reference, set, calendar, unsolved);
        std::vector<double> rates{uniform(0.0, 0.2)};
        while (rates.size() < source->InstrumentsByMaturity().size()) {
            // Steps of up to 25 %, reflected into [-5 %, 50 %].
            double r = rates.back() + uniform(-0.25, 0.25);
            if (r > 0.5) r = 1.0 - r;
            if (r < -0.05) r = -0.1 - r;
            rates.push_back(r);
        }
        for (const auto& [maturity, instrument] : source->InstrumentsByMaturity())
            source->m_activeInstruments.push_back(instrument);
        source->ObjectiveFunction(rates);
        for (const auto& [maturity, instrument] : source->InstrumentsByMaturity()) {
            const auto swap = boost::dynamic_pointer_cast<OvernightIndexSwap>(instrument);
            swap->m_fixedRate = fairRate(swap, source);
        }

        // Reproduction: the plain steps alone, from the quotes as first guesses, as the build
        // starts them.
        {
            const auto plain = makeCurve(reference, set, calendar, unsolved);
            std::vector<double> guesses;
            for (const auto& [maturity, instrument] : plain->InstrumentsByMaturity()) {
                plain->m_activeInstruments.push_back(instrument);
                guesses.push_back(instrument->yield());
            }
            bool fits = false;
            try {
                GlobalSolver(plain->m_objective, guesses);
                fits = true;
                for (const auto& instrument : plain->m_activeInstruments) {
                    const auto swap = boost::dynamic_pointer_cast<OvernightIndexSwap>(instrument);
                    fits = fits && std::fabs(fairRate(swap, plain) - swap->m_fixedRate) <= 1e-9;
                }
            } catch (...) {
            }
            if (!fits) ++plainFailures;
        }

        OvernightRateCurvePtr curve;
        const std::string failure = errorMessage([&] { curve = makeCurve(reference, set, calendar, settings); });
        if (failure != nothingThrown) {
            ADD_FAILURE() << "market " << m << ": " << failure;
            continue;
        }
        ++built;
        for (const auto& [maturity, instrument] : curve->InstrumentsByMaturity()) {
            const auto swap = boost::dynamic_pointer_cast<OvernightIndexSwap>(instrument);
            ASSERT_TRUE(swap);
            EXPECT_NEAR(fairRate(swap, curve), swap->m_fixedRate, 1e-9) << "market " << m << " " << swap->Label();
        }
        ASSERT_EQ(curve->m_variables.size(), rates.size());
        for (std::size_t k = 0; k < rates.size(); ++k)
            EXPECT_NEAR(curve->m_variables[k], rates[k], 1e-6) << "market " << m << " pillar " << k;
    }
    // The plain steps refuse or miss 17 of these markets; every one of them builds.
    EXPECT_GE(plainFailures, 12) << plainFailures;
    EXPECT_EQ(built, markets);
}

TEST(OvernightSolveFaults, NonFiniteQuotesAndFixingsRaiseNamingThem) {
    const auto calendar = boost::make_shared<Calendar>();
    const Date reference = referenceDate();

    // A quote.
    const CalibrationSetPtr nanQuote = oisSet(reference, {{3, 0.03}, {6, kNaN}, {12, 0.032}}, *calendar);
    const std::string quoteMessage = errorMessage([&] { makeCurve(reference, nanQuote, calendar); });
    EXPECT_NE(quoteMessage.find("'6M'"), std::string::npos) << quoteMessage;

    // A curve fixing: before, the curve built with NaN discount factors.
    const CalibrationSetPtr set = oisSet(reference, {{3, 0.03}, {6, 0.031}}, *calendar);
    for (const double bad : {kNaN, std::numeric_limits<double>::infinity()}) {
        CurveSettings settings;
        settings.fixingDates = {Date(30, 12, 2024), Date(31, 12, 2024)};
        settings.fixingValues = {0.03, bad};
        EXPECT_NE(errorMessage([&] { makeCurve(reference, set, calendar, settings); }).find("2024-12-31"),
                  std::string::npos);
    }

    // A historical fixing of a swap that started before the curve: before, the swap priced NaN.
    const auto curve = flatCurve(0.04, calendar);
    const YieldCurvePtr c = curve->m_selfPtr;
    OisTerms terms;
    terms.start = Date(27, 12, 2024);
    terms.end = Date(27, 3, 2025);
    terms.periodMonths = 0;
    const auto swap = makeOis(terms, *calendar);
    swap->m_settlementDate = Date(3, 1, 2025);
    swap->m_valueDate = Date(27, 12, 2024);
    swap->m_priceWithHistoricalFixings = true;
    struct Row {
        const char* what;
        std::map<Date, double> fixings;
        InterpolationType fill;
        const char* named;
    };
    const std::map<Date, double> good{{Date(27, 12, 2024), 0.04}, {Date(30, 12, 2024), 0.041},
                                      {Date(31, 12, 2024), 0.042}, {Date(1, 1, 2025), 0.043},
                                      {Date(2, 1, 2025), 0.044}};
    const auto with = [&](const Date& d, double v, bool erase = false) {
        std::map<Date, double> m = good;
        m[d] = v;
        if (erase) m.erase(Date(31, 12, 2024));
        return m;
    };
    const Row rows[] = {
        {"stored", with(Date(30, 12, 2024), kNaN), PASTFIX_NONE, "2024-12-30"},
        {"linear neighbour", [&] {
             std::map<Date, double> m = with(Date(1, 1, 2025), kNaN);
             m.erase(Date(31, 12, 2024));
             return m;
         }(), PASTFIX_LINEAR, "2025-01-01"},
        {"flat neighbour", with(Date(30, 12, 2024), kNaN, true), PASTFIX_PIECEWISE_FLAT, "2024-12-30"},
    };
    swap->m_historicalFixings = good;
    ASSERT_TRUE(std::isfinite(swap->FairValue(c, c, c, c, 1.0)));
    for (const Row& row : rows) {
        swap->m_historicalFixings = row.fixings;
        swap->m_pastFixingsInterpMethod = row.fill;
        for (const std::string& message : {errorMessage([&] { swap->FloatLegPrice(*c, *c); }),
                                           errorMessage([&] { swap->FairValue(c, c, c, c, 1.0); })})
            EXPECT_NE(message.find(row.named), std::string::npos) << row.what << ": " << message;
        EXPECT_EQ(bareText([&] { swap->Price(c, c, c, c, 1.0); }), "Error: overnight index swap could not be priced")
            << row.what;
    }
}

}  // namespace overnight_solve_fault_test
}  // namespace
