#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kez/rateoptions/CapVolStripping.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace cap_vol_stripping_test {

using kez::CapVolStripping;
using kez::Date;
using kez::Period;

namespace {

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

double black(double F, double K, double s, double T) {
    if (s * std::sqrt(T) <= 0.0) return std::max(F - K, 0.0);
    const double sT = s * std::sqrt(T), d1 = std::log(F / K) / sT + 0.5 * sT;
    return F * Phi(d1) - K * Phi(d1 - sT);
}

const Date kRef("2025-01-15");

kez::YieldCurve flatCurve(double rate) {
    std::vector<Date> dates;
    for (int y = 1; y <= 16; ++y) dates.push_back(kRef + 365 * y);
    return kez::YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

const std::vector<Period> kTerms{Period("1Y"), Period("2Y"), Period("3Y"), Period("5Y"), Period("7Y"), Period("10Y")};
const std::vector<double> kStrikes{0.02, 0.03, 0.04, 0.05};

struct StripInputs {
    std::vector<double> strikes = kStrikes;
    std::vector<Period> terms = kTerms;
    kez::VolMatrix quotes;
    double rate = 0.03;
    int quotationType = 0, variable = 0, method = 2, stripping = 0;
    unsigned etoCount = 0;
    Period tenor{"3M"};

    StripInputs() : quotes(kStrikes.size(), std::vector<double>(kTerms.size(), 0.2)) {}
    CapVolStripping build() const {
        return CapVolStripping(kRef, Period("2D"), Period("2D"), tenor, strikes, terms, quotes, flatCurve(rate),
                               flatCurve(rate), kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed), 0,
                               quotationType, variable, method, stripping, kez::ETOVolStripping(), etoCount);
    }
};

// Caplet vols rising with expiry; the flat vol of each cap that matches its price, by bisection.
double capletVolAt(double T) { return 0.14 + 0.012 * T; }

struct Schedule {
    std::vector<double> F, tau, T, D;
    std::vector<int> counts;
};

Schedule scheduleOf(const CapVolStripping& s) {
    Schedule out;
    out.F = s.Forwards();
    out.tau = s.Accruals();
    out.T = s.ExpiryTimes();
    for (const Date& d : s.EndDates()) out.D.push_back(s.DiscountCurve().DiscountFactor(d));
    for (const Period& p : kTerms) out.counts.push_back(static_cast<int>(p.ToMonths() / 3));
    return out;
}

double capPrice(const Schedule& sc, int count, double K, const std::vector<double>& vols) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i) sum += sc.D[i] * sc.tau[i] * black(sc.F[i], K, vols[i], sc.T[i]);
    return sum;
}

double flatVolOf(const Schedule& sc, int count, double K, double target) {
    double lo = 1e-4, hi = 3.0;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (capPrice(sc, count, K, std::vector<double>(sc.F.size(), mid)) < target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

} // namespace

TEST(CapVolStripping, ScheduleFollowsTheSpotDateAndIndexTenor) {
    const CapVolStripping s = StripInputs().build();
    ASSERT_EQ(s.CapletCount(), 40);
    // 2025-01-15 is a Wednesday: spot two business days later on Friday 2025-01-17; caplets every
    // three months, fixing two business days before their start.
    EXPECT_EQ(s.StartDates()[0], Date("2025-01-17"));
    EXPECT_EQ(s.EndDates()[0], Date("2025-04-17"));
    EXPECT_EQ(s.FixingDates()[0], Date("2025-01-15"));
    EXPECT_EQ(s.StartDates()[1], Date("2025-04-17"));
    EXPECT_EQ(s.FixingDates()[1], Date("2025-04-15"));
    EXPECT_EQ(s.TermDates()[0], s.FixingDates()[3]);
    EXPECT_EQ(s.TermDates()[5], s.FixingDates()[39]);
}

TEST(CapVolStripping, SevenDayTenorCountsWeeklyCaplets) {
    StripInputs weekly;
    weekly.tenor = Period("7D");
    weekly.terms = {Period("1M"), Period("2M"), Period("3M")};
    weekly.quotes.assign(kStrikes.size(), std::vector<double>(3, 0.2));
    const CapVolStripping s = weekly.build();
    // Spot 2025-01-17 to 2025-04-17 is 90 days: 12 whole weeks and a 6-day stub.
    EXPECT_EQ(s.CapletCount(), 13);
    EXPECT_EQ(s.StartDates()[1], Date("2025-01-24"));
    // "1W" is not "7D": it goes through the month conversion, which refuses weeks.
    weekly.tenor = Period("1W");
    EXPECT_NE(kez_test::thrownText([&] { weekly.build(); }), kez_test::nothingThrown);
}

TEST(CapVolStripping, NewtonRepricesEveryCapOfARisingTermStructure) {
    for (int variable : {0, 3, 4}) {
        StripInputs setup;
        setup.variable = variable;
        const Schedule sc = scheduleOf(setup.build());
        std::vector<double> truth;
        for (double T : sc.T) truth.push_back(capletVolAt(T));
        for (std::size_t s = 0; s < kStrikes.size(); ++s)
            for (std::size_t j = 0; j < kTerms.size(); ++j)
                setup.quotes[s][j] = flatVolOf(sc, sc.counts[j], kStrikes[s], capPrice(sc, sc.counts[j], kStrikes[s], truth));
        const CapVolStripping stripped = setup.build();
        for (std::size_t s = 0; s < kStrikes.size(); ++s) {
            std::vector<double> vols;
            for (std::size_t i = 0; i < sc.T.size(); ++i)
                vols.push_back(variable < 4 ? stripped.CapletVols(0)[i][s]
                                            : stripped.CapletVols(4)[i][s] * (1 + sc.F[i] * sc.tau[i]) / (sc.F[i] * sc.tau[i]));
            // Residual norm within the solver's tolerance (1e-5 near the money, 1e-3 away from it);
            // the yield-volatility family is priced on the rate, as the market caps are.
            double norm = 0.0;
            for (std::size_t j = 0; j < kTerms.size(); ++j) {
                const double e = capPrice(sc, sc.counts[j], kStrikes[s], vols) -
                                 capPrice(sc, sc.counts[j], kStrikes[s], truth);
                norm += e * e;
            }
            if (variable < 4) {
                EXPECT_LT(std::sqrt(norm), std::fabs(sc.F[0] - kStrikes[s]) < 0.5 * sc.F[0] ? 1e-5 : 1e-3)
                    << "variable " << variable << " strike " << kStrikes[s];
            }
            for (double v : vols) EXPECT_TRUE(v > 0.05 && v < 0.5) << v;
        }
    }
}

TEST(CapVolStripping, PremiumQuotesOfFlatVolCapsStripToThatVol) {
    StripInputs setup;
    const Schedule sc = scheduleOf(setup.build());
    setup.quotationType = kez::PercentagePremium;
    for (std::size_t s = 0; s < kStrikes.size(); ++s)
        for (std::size_t j = 0; j < kTerms.size(); ++j)
            setup.quotes[s][j] = capPrice(sc, sc.counts[j], kStrikes[s], std::vector<double>(sc.F.size(), 0.25));
    const CapVolStripping s = setup.build();
    for (std::size_t i = 0; i < sc.T.size(); ++i)
        for (std::size_t k = 0; k < kStrikes.size(); ++k) EXPECT_NEAR(s.CapletVols(0)[i][k], 0.25, 1e-6);
}

TEST(CapVolStripping, BootstrapMatchesTheDiscountedAccruedParCapPrices) {
    StripInputs setup;
    setup.stripping = kez::StripByBootstrapMethod;
    for (std::size_t s = 0; s < kStrikes.size(); ++s)
        for (std::size_t j = 0; j < kTerms.size(); ++j) setup.quotes[s][j] = 0.15 + 0.01 * j;
    const CapVolStripping st = setup.build();
    const Schedule sc = scheduleOf(st);
    // Caplet 18 (4.5 years) lies between the 3Y and 5Y terms: its par vol is the linear
    // interpolation of the term quotes in the terms' last expiry times, and the caplets up to it
    // price, discounted and accrued, as a cap at that par vol.
    const std::vector<double>& tt = st.TermTimes();
    for (std::size_t s = 0; s < kStrikes.size(); ++s) {
        const double K = kStrikes[s];
        const std::size_t i = 18;
        const double p = 0.17 + (0.18 - 0.17) * (sc.T[i] - tt[2]) / (tt[3] - tt[2]);
        std::vector<double> stripped;
        for (const auto& row : st.CapletVols(0)) stripped.push_back(row[s]);
        const double par = capPrice(sc, static_cast<int>(i) + 1, K, std::vector<double>(sc.F.size(), p));
        EXPECT_NEAR(capPrice(sc, static_cast<int>(i) + 1, K, stripped), par, 1e-11 * par) << K;
        // Every quoted cap reprices.
        for (std::size_t j = 0; j < kTerms.size(); ++j) {
            const double quote = capPrice(sc, sc.counts[j], K, std::vector<double>(sc.F.size(), 0.15 + 0.01 * j));
            EXPECT_NEAR(capPrice(sc, sc.counts[j], K, stripped), quote, 1e-10 * quote) << K << " " << j;
        }
        // Caplets within the first term keep its quote.
        EXPECT_DOUBLE_EQ(st.CapletVols(0)[2][s], 0.15);
    }
}

TEST(CapVolStripping, QueriesReadTheStoredGrid) {
    StripInputs setup;
    for (std::size_t s = 0; s < kStrikes.size(); ++s)
        for (std::size_t j = 0; j < kTerms.size(); ++j) setup.quotes[s][j] = 0.3 - 0.02 * s + 0.005 * j;
    const CapVolStripping st = setup.build();
    const std::size_t i = 10;
    const Date fixing = st.FixingDates()[i];
    EXPECT_DOUBLE_EQ(st.YieldVolAtTandK(fixing, 0.03), st.CapletVols(0)[i][1]);
    // A strike of 1 or more is a futures price: 98 is the rate 0.02.
    EXPECT_DOUBLE_EQ(st.YieldVolAtTandK(fixing, 98.0), st.CapletVols(0)[i][0]);
    // The spread is the smile against the at-the-money line at the caplet's own forward.
    const double F = st.Forwards()[i];
    const double atm = st.CapletVols(0)[i][1] + (st.CapletVols(0)[i][2] - st.CapletVols(0)[i][1]) * (F - 0.03) / 0.01;
    EXPECT_NEAR(st.YieldATMVolAtT(fixing), atm, 1e-12);
    EXPECT_NEAR(st.SpreadAtTAndK(fixing, 0.05), st.CapletVols(0)[i][3] - atm, 1e-12);
    EXPECT_NEAR(st.ATMRate(fixing), F, 1e-15);
    EXPECT_EQ(kez_test::thrownText([&] { st.YieldVolAtTandK(fixing, std::nan("")); }), "Interpolation: the point to interpolate at is not a number");
    // The price volatility of a caplet: σ F τ / (1 + F τ).
    // The query rebuilds the caplet from the date: start two business days on, one index tenor long.
    const Date start = kez::Calendar().AddBusinessDays(fixing, 2), end = kez::Calendar().AddPeriod(start, Period("3M"), true, false);
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    const double Fq = st.ForwardCurve().ForwardRate(start, end, dc, false, kez::NoFrequency), tq = dc.YearFraction(start, end);
    EXPECT_NEAR(st.PriceVolAtTandK(fixing, 0.03), st.CapletVols(0)[i][1] * Fq * tq / (1 + Fq * tq), 1e-15);
}

// The fair swap rate is that of a swap paying at the index frequency, whose floating leg
// quotes its index continuously compounded and pays each period the forward curve's growth over the
// index period: Σ τ_k P(e_k) f_k / Σ τ_k P(e_k), P on the discount curve and f_k the simple
// forward of the forward curve over the index period. A 5M index pays semiannually (12 / 5
// truncated), so the periods are six months long, not five.
namespace {
bool isWeekend(const Date& d) { return d.Weekday() == 1 || d.Weekday() == 7; }
} // namespace

TEST(CapVolStripping, FairSwapRateIsTheParRateOfTheSwapAtTheIndexFrequency) {
    std::vector<Date> dates;
    std::vector<double> rising, lower;
    for (int y = 1; y <= 16; ++y) {
        dates.push_back(kRef + 365 * y);
        rising.push_back(0.01 + 0.004 * y);
        lower.push_back(0.008 + 0.003 * y);
    }
    const kez::YieldCurve forward(kRef, dates, rising, kez::Continuous, 1, 2);
    const kez::YieldCurve discount(kRef, dates, lower, kez::Continuous, 1, 2);
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    struct Case {
        const char* tenor;
        int months;
    };
    for (const Case& c : {Case{"3M", 3}, Case{"5M", 6}, Case{"6M", 6}, Case{"1M", 1}}) {
        SCOPED_TRACE(c.tenor);
        const CapVolStripping st(kRef, Period("2D"), Period("2D"), Period(c.tenor), kStrikes, kTerms,
                                 kez::VolMatrix(kStrikes.size(), std::vector<double>(kTerms.size(), 0.2)), forward,
                                 discount, kez::Calendar(), dc, 0, 0, 0, 2, 0, kez::ETOVolStripping(), 0);
        const Date start("2025-03-17"), end("2027-03-17");
        double floating = 0.0, annuity = 0.0;
        for (int m = 0; m < 24; m += c.months) {
            const Date s = start + Period(m, kez::Months), e = start + Period(m + c.months, kez::Months);
            // Accrual and payment stay unadjusted; the index fixes on the last weekday not after the
            // accrual start and runs one tenor to the next weekday.
            Date fixing = s;
            while (isWeekend(fixing)) fixing = fixing - 1;
            Date indexEnd = fixing + Period(c.months, kez::Months);
            while (isWeekend(indexEnd)) indexEnd = indexEnd + 1;
            floating += discount.DiscountFactor(e) * dc.YearFraction(s, e) / dc.YearFraction(fixing, indexEnd) *
                        (forward.DiscountFactor(fixing) / forward.DiscountFactor(indexEnd) - 1.0);
            annuity += dc.YearFraction(s, e) * discount.DiscountFactor(e);
        }
        EXPECT_NEAR(st.FairSwapRate(kRef, start, end), floating / annuity, 1e-13);
    }
}

TEST(CapVolStripping, RefusesBadInputs) {
    struct Case {
        std::string expected;
        void (*edit)(StripInputs&);
    };
    const Case cases[] = {
        {"Quotation Type only support Par Yield Volatility or Percentage Premium!", [](StripInputs& s) { s.quotationType = 1; }},
        {"strikes or cap terms size must > 2!", [](StripInputs& s) { s.strikes = {0.02, 0.03}; s.terms = {Period("1Y"), Period("2Y")}; }},
        {"Market Quote Size (strikes) must > 2", [](StripInputs& s) { s.quotes.resize(2); }},
        {"Market Quote Size (CapTermSize) must > 2", [](StripInputs& s) { s.quotes[0].resize(2); }},
        {"Market Quotes size must be CapTermSize x StrikeSize!", [](StripInputs& s) { s.quotes[2].resize(3); }},
        {"Market Quotes size must be CapTermSize x StrikeSize!", [](StripInputs& s) { s.quotes.resize(3); }},
        {"Interpolated variable must be between 0 and 7", [](StripInputs& s) { s.variable = 8; }},
        {"The bootstrap strips par volatility quotes only, not premiums",
         [](StripInputs& s) { s.quotationType = 3; s.stripping = 1; }},
        {"Cap term 1M is shorter than one caplet", [](StripInputs& s) { s.terms[0] = Period("1M"); }},
        {"Exchange-traded option count exceeds the expiries of the exchange-traded stripping",
         [](StripInputs& s) { s.etoCount = 1; }},
    };
    for (const Case& c : cases) {
        StripInputs s;
        c.edit(s);
        EXPECT_EQ(kez_test::errorMessage([&] { s.build(); }), c.expected);
    }
    // Terms out of order would be stripped as if they were in order.
    StripInputs unordered;
    unordered.terms = {Period("10Y"), Period("1Y"), Period("2Y"), Period("3Y"), Period("5Y"), Period("7Y")};
    EXPECT_EQ(kez_test::errorMessage([&] { unordered.build(); }), "Cap terms must be in increasing order: 1Y follows 10Y");
    StripInputs wrongMethod;
    wrongMethod.stripping = 2;
    EXPECT_EQ(kez_test::bareText([&] { wrongMethod.build(); }), "Wrong stripping method");
    StripInputs noStrikes;
    noStrikes.strikes.clear();
    noStrikes.quotes.assign(3, std::vector<double>(kTerms.size(), 0.2));
    EXPECT_NE(kez_test::errorMessage([&] { noStrikes.build(); }), kez_test::nothingThrown);
    // Negative forwards have no lognormal caplet: refused rather than stripped to NaN.
    StripInputs negative;
    negative.rate = -0.01;
    EXPECT_EQ(kez_test::errorMessage([&] { negative.build(); }).substr(0, 36), "Caplet fixing on 2025-01-15 has the ");
}

}  // namespace cap_vol_stripping_test
}  // namespace
