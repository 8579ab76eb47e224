// Cap stripping and caps against hand Black-76 sums: every quoted cap comes back from its stripped
// caplets, no stripped volatility is negative, and what cannot be stripped is refused naming the cap.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kez/rateoptions/CapVolStripping.hpp"
#include "kez/rateoptions/Caps.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace cap_strip_repricing_test {

using kez::CapVolStripping;
using kez::Date;
using kez::Period;

namespace {

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Undiscounted Black-76 call on a forward rate.
double black(double F, double K, double s, double T) {
    if (!(s * std::sqrt(std::max(T, 0.0)) > 0.0)) return std::max(F - K, 0.0);
    const double sT = s * std::sqrt(T), d1 = std::log(F / K) / sT + 0.5 * sT;
    return F * Phi(d1) - K * Phi(d1 - sT);
}

kez::YieldCurve flatCurve(const Date& ref, double rate) {
    std::vector<Date> dates;
    for (int y = 1; y <= 16; ++y) dates.push_back(ref + 365 * y);
    return kez::YieldCurve(ref, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);

struct Market {
    Date ref{"2025-01-15"};
    double rate = 0.03;
    Period tenor{"3M"};
    std::vector<double> strikes{0.02, 0.03, 0.04};
    std::vector<Period> terms{Period("1Y"), Period("2Y"), Period("3Y"), Period("5Y"), Period("10Y")};
    kez::VolMatrix quotes;
    int quotationType = 0, variable = 0, method = 2, stripping = 0;
    kez::Calendar calendar;

    void parVols(const std::vector<double>& byTerm) { quotes.assign(strikes.size(), byTerm); }
    CapVolStripping build() const {
        return CapVolStripping(ref, Period("2D"), Period("2D"), tenor, strikes, terms, quotes, flatCurve(ref, rate),
                               flatCurve(ref, rate), calendar, kAct365, 0, quotationType, variable, method, stripping,
                               kez::ETOVolStripping(), 0);
    }
};

// The caplets of a stripping, priced by hand: forwards and accruals from the curve's discount factors
// over the schedule's dates on Act/365, expiry times to the fixing dates, payment at the period end.
struct Caplets {
    std::vector<double> F, tau, T, D;

    explicit Caplets(const CapVolStripping& s) {
        const kez::YieldCurve& curve = s.DiscountCurve();
        for (std::size_t i = 0; i < s.StartDates().size(); ++i) {
            const Date a = s.StartDates()[i], e = s.EndDates()[i];
            const double t = (e - a) / 365.0;
            tau.push_back(t);
            F.push_back((curve.DiscountFactor(a) / curve.DiscountFactor(e) - 1.0) / t);
            T.push_back((s.FixingDates()[i] - curve.m_referenceDate) / 365.0);
            D.push_back(curve.DiscountFactor(e));
        }
    }
    double cap(std::size_t count, double K, const std::vector<double>& vols) const {
        double sum = 0.0;
        for (std::size_t i = 0; i < count; ++i) sum += D[i] * tau[i] * black(F[i], K, vols[i], T[i]);
        return sum;
    }
    double cap(std::size_t count, double K, double flat) const {
        return cap(count, K, std::vector<double>(F.size(), flat));
    }
    // The flat volatility of a cap price, by bisection.
    double flatVol(std::size_t count, double K, double price) const {
        double lo = 1e-6, hi = 5.0;
        for (int k = 0; k < 200; ++k) {
            const double mid = 0.5 * (lo + hi);
            (cap(count, K, mid) < price ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }
};

std::size_t countOf(const Period& term, const Period& tenor) {
    return static_cast<std::size_t>(term.ToMonths() / tenor.ToMonths());
}

std::vector<double> column(const CapVolStripping& s, int variable, std::size_t strike) {
    std::vector<double> out;
    for (const auto& row : s.CapletVols(variable)) out.push_back(row[strike]);
    return out;
}

// The tolerance each quoted cap is stripped to.
double capTolerance(double price) { return 1e-10 * price + 1e-15; }

} // namespace

// --- Newton strip: each quoted cap reprices whatever the interpolated variable -----------------

TEST(CapStripRepricing, EveryVariableRepricesEachQuotedCap) {
    // Flat 3 %, 3M index, par vols 25/23/21/20/18 % at 1/2/3/5/10Y. The price-family variables
    // repriced the 5Y 3 % cap some 3 % below its quote, the bootstrap the 10Y one 1 % above it.
    for (int stripping : {0, 1}) {
        for (int variable = 0; variable < 8; ++variable) {
            SCOPED_TRACE(::testing::Message() << "stripping " << stripping << " variable " << variable);
            Market m;
            m.parVols({0.25, 0.23, 0.21, 0.20, 0.18});
            m.variable = variable;
            m.stripping = stripping;
            const CapVolStripping s = m.build();
            const Caplets c(s);
            for (std::size_t k = 0; k < m.strikes.size(); ++k) {
                const double K = m.strikes[k];
                const std::vector<double> yield = column(s, 0, k);
                for (std::size_t j = 0; j < m.terms.size(); ++j) {
                    const std::size_t count = countOf(m.terms[j], m.tenor);
                    const double quote = c.cap(count, K, m.quotes[k][j]);
                    EXPECT_NEAR(c.cap(count, K, yield), quote, capTolerance(quote)) << m.terms[j].ToString() << " " << K;
                }
                // Every form of the caplet volatility is the same positive number.
                for (std::size_t i = 0; i < yield.size(); ++i) {
                    const double p = c.tau[i] * yield[i] * c.F[i] / (1 + c.F[i] * c.tau[i]);
                    ASSERT_GT(yield[i], 0.0);
                    EXPECT_NEAR(s.CapletVols(4)[i][k], p, 1e-15);
                    EXPECT_NEAR(s.CapletVols(7)[i][k], p * p * c.T[i], 1e-15);
                }
            }
        }
    }
}

TEST(CapStripRepricing, BootstrapStripsDeepInTheMoneyCapletsToTheirVolatility) {
    // Flat par vols give every caplet that volatility. An absolute stop on the squared price
    // error left about 0.35 vol points on the short caplets of a 1 % strike; a relative stop does not.
    Market m;
    m.strikes = {0.01, 0.03, 0.05};
    m.parVols({0.2, 0.2, 0.2, 0.2, 0.2});
    m.stripping = 1;
    const CapVolStripping s = m.build();
    for (std::size_t i = 0; i < s.CapletVols(0).size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(s.CapletVols(0)[i][k], 0.2, 1e-5) << i << " " << k;
}

TEST(CapStripRepricing, CapsThatNoPositiveVolatilitiesRepriceAreRefusedByName) {
    struct Case {
        const char* name;
        int stripping, variable;
        std::vector<double> vols;
        std::string expected;
    };
    // A 2Y cap at 5 % after a 1Y cap at 60 %: the second year's caplets would have to be worth less
    // than nothing. The bootstrap reused the previous caplet's volatility, the Newton strip stored
    // negative ones; both now refuse.
    const Case cases[] = {
        {"newton yield", 0, 0, {0.6, 0.05, 0.2, 0.2, 0.2}, "No positive caplet volatilities reprice the 2Y cap at strike 0.02"},
        {"newton forward", 0, 1, {0.6, 0.05, 0.2, 0.2, 0.2}, "No positive caplet volatilities reprice the 2Y cap at strike 0.02"},
        {"newton time", 0, 2, {0.6, 0.05, 0.2, 0.2, 0.2}, "No positive caplet volatilities reprice the 2Y cap at strike 0.02"},
        {"newton price", 0, 4, {0.6, 0.05, 0.2, 0.2, 0.2}, "No positive caplet volatilities reprice the 2Y cap at strike 0.02"},
        {"bootstrap", 1, 0, {0.6, 0.05, 0.2, 0.2, 0.2}, "No caplet volatility for the 2Y cap at strike 0.02"},
    };
    for (const Case& c : cases) {
        Market m;
        m.parVols(c.vols);
        m.stripping = c.stripping;
        m.variable = c.variable;
        const std::string message = kez_test::errorMessage([&] { m.build(); });
        EXPECT_EQ(message.substr(0, c.expected.size()), c.expected) << c.name << ": " << message;
    }
}

TEST(CapStripRepricing, BadInputIsRefusedNamingIt) {
    struct Case {
        const char* name;
        void (*edit)(Market&);
        std::string expected;
    };
    const Case cases[] = {
        // Used to strip with 0.2538 instead of 0.2348 at 2026-02-03, 3 %.
        {"terms out of order", [](Market& m) { m.terms = {Period("2Y"), Period("1Y"), Period("3Y")}; m.parVols({0.25, 0.23, 0.21}); },
         "Cap terms must be in increasing order: 1Y follows 2Y"},
        {"repeated term", [](Market& m) { m.terms = {Period("1Y"), Period("12M"), Period("3Y")}; m.parVols({0.25, 0.23, 0.21}); },
         "Cap terms must be in increasing order: 12M follows 1Y"},
        {"NaN quote", [](Market& m) { m.quotes[1][2] = std::nan(""); }, "Quote of the 3Y cap at strike 0.03 is nan: a volatility must be a positive number"},
        {"zero quote", [](Market& m) { m.quotes[0][0] = 0.0; }, "Quote of the 1Y cap at strike 0.02 is 0: a volatility must be a positive number"},
        {"NaN premium", [](Market& m) { m.quotationType = 3; m.quotes[2][4] = std::nan(""); }, "Quote of the 10Y cap at strike 0.04 is nan: a premium must be a positive number"},
        {"NaN strike", [](Market& m) { m.strikes[1] = std::nan(""); }, "Strike nan is not a positive number: a lognormal cap has no volatility there"},
        {"zero strike", [](Market& m) { m.strikes[0] = 0.0; }, "Strike 0 is not a positive number: a lognormal cap has no volatility there"},
        {"negative forward", [](Market& m) { m.rate = -0.01; }, "Caplet fixing on 2025-01-15 has the forward -0.00998768: a lognormal caplet needs a positive forward"},
        {"premium below its intrinsic value", [](Market& m) { m.quotationType = 3; m.strikes = {0.01, 0.02, 0.03}; m.parVols({1e-4, 0.1, 0.1, 0.1, 0.1}); },
         "No positive caplet volatilities reprice the 1Y cap at strike 0.01: its premium 0.0001 lies outside"},
    };
    for (const Case& c : cases) {
        Market m;
        m.parVols({0.25, 0.23, 0.21, 0.20, 0.18});
        c.edit(m);
        const std::string message = kez_test::errorMessage([&] { m.build(); });
        EXPECT_EQ(message.substr(0, c.expected.size()), c.expected) << c.name << ": " << message;
    }
}

// --- Queries rebuild the caplet the strip built ------------------------------------------------

TEST(CapStripRepricing, QueriesOnAFixingDateReturnThatCapletsVolatility) {
    // Weekends-only calendar, reference Monday 2025-05-05, spot and fixing lag 2D, flat 20 %: the
    // caplet starting Monday 2026-02-09 fixes on Thursday 2026-02-05. Rebuilding its start two
    // calendar days later (a Saturday) gave 21.27 % for variables 1 and 2.
    for (int variable = 0; variable < 8; ++variable) {
        Market m;
        m.ref = Date("2025-05-05");
        m.parVols({0.2, 0.2, 0.2, 0.2, 0.2});
        m.variable = variable;
        const CapVolStripping s = m.build();
        const auto at = std::find(s.FixingDates().begin(), s.FixingDates().end(), Date("2026-02-05"));
        ASSERT_NE(at, s.FixingDates().end());
        const std::size_t i = static_cast<std::size_t>(at - s.FixingDates().begin());
        EXPECT_EQ(s.StartDates()[i], Date("2026-02-09"));
        EXPECT_NEAR(s.YieldVolAtTandK(Date("2026-02-05"), 0.03), s.CapletVols(0)[i][1], 1e-14) << variable;
        EXPECT_NEAR(s.YieldVolAtTandK(Date("2026-02-05"), 0.03), 0.2, 1e-3) << variable;
        EXPECT_NEAR(s.PriceVolAtTandK(Date("2026-02-05"), 0.03), s.CapletVols(4)[i][1], 1e-15) << variable;
    }
}

TEST(CapStripRepricing, QueriesRefuseVolatilitiesExtrapolatedBelowZero) {
    Market m;
    m.parVols({0.45, 0.4, 0.35, 0.3, 0.2});
    const CapVolStripping s = m.build();
    // Far beyond the last caplet the falling term structure crosses zero.
    EXPECT_GT(s.YieldVolAtTandK(Date("2035-01-15"), 0.03), 0.0);
    const std::string message = kez_test::errorMessage([&] { s.YieldVolAtTandK(Date("2100-01-15"), 0.03); });
    EXPECT_EQ(message.substr(0, 40), "No volatility at 2100-01-15, strike 0.03") << message;
}

// --- Random arbitrage-free markets ------------------------------------------------------------

TEST(CapStripRepricing, RandomArbitrageFreeMarketsRepriceOrNameTheCap) {
    // Caplet volatilities drawn positive (a humped term structure and a smile), caps priced from
    // them by hand and quoted as flat volatilities or premiums: a positive strip always exists.
    std::mt19937 rng(20261217);
    const auto uniform = [&](double a, double b) {
        return a + (b - a) * (static_cast<double>(rng()) / 4294967296.0);
    };
    const std::vector<Period> allTerms{Period("1Y"), Period("2Y"), Period("3Y"), Period("4Y"),
                                       Period("5Y"), Period("7Y"), Period("10Y")};
    int stripped = 0, refused = 0, newtonMarkets = 0;
    for (int market = 0; market < 240; ++market) {
        Market m;
        m.rate = uniform(0.005, 0.07);
        m.tenor = market % 2 ? Period("3M") : Period("6M");
        const double F = std::exp(m.rate) - 1.0;
        m.strikes = {F * uniform(0.4, 0.8), F * uniform(0.9, 1.1), F * uniform(1.3, 2.5)};
        m.terms.clear();
        for (const Period& p : allTerms)
            if (m.terms.size() < 3 || uniform(0, 1) < 0.6) m.terms.push_back(p);
        const double base = uniform(0.08, 0.6), hump = uniform(-0.5, 0.8), decay = uniform(0.1, 1.5),
                     skew = uniform(-0.6, 0.2), curvature = uniform(0.0, 1.0);
        m.parVols(std::vector<double>(m.terms.size(), 0.2));
        const Caplets c(m.build());
        m.quotationType = market % 3 == 0 ? kez::PercentagePremium : kez::ParYieldVolatility;
        m.quotes.assign(m.strikes.size(), std::vector<double>(m.terms.size()));
        for (std::size_t k = 0; k < m.strikes.size(); ++k) {
            const double x = std::log(m.strikes[k] / F);
            std::vector<double> truth;
            for (double T : c.T)
                truth.push_back(std::max(0.03, base * (1 + hump * T * std::exp(-decay * T)) * (1 + skew * x + curvature * x * x)));
            for (std::size_t j = 0; j < m.terms.size(); ++j) {
                const std::size_t count = countOf(m.terms[j], m.tenor);
                const double price = c.cap(count, m.strikes[k], truth);
                m.quotes[k][j] = m.quotationType == kez::PercentagePremium ? price : c.flatVol(count, m.strikes[k], price);
            }
        }
        for (int stripping : {0, 1}) {
            if (stripping == 1 && m.quotationType == kez::PercentagePremium) continue;
            newtonMarkets += stripping == 0;
            for (int variable = 0; variable < 8; ++variable) {
                m.variable = variable;
                m.stripping = stripping;
                SCOPED_TRACE(::testing::Message() << "market " << market << " stripping " << stripping << " variable "
                                                  << variable);
                std::string failure;
                try {
                    const CapVolStripping s = m.build();
                    ++stripped;
                    for (std::size_t k = 0; k < m.strikes.size(); ++k) {
                        const std::vector<double> yield = column(s, 0, k);
                        // The forms scaled by the expiry time vanish for a caplet fixing today.
                        for (int v = 0; v < 8; ++v) {
                            const std::vector<double> form = column(s, v, k);
                            for (std::size_t i = 0; i < form.size(); ++i)
                                ASSERT_TRUE(form[i] > 0.0 || (c.T[i] == 0.0 && form[i] == 0.0 && v % 4 >= 2))
                                    << "variable " << v << " caplet " << i << ": " << form[i];
                        }
                        for (std::size_t j = 0; j < m.terms.size(); ++j) {
                            const std::size_t count = countOf(m.terms[j], m.tenor);
                            const double quote = m.quotationType == kez::PercentagePremium
                                                     ? m.quotes[k][j]
                                                     : c.cap(count, m.strikes[k], m.quotes[k][j]);
                            ASSERT_NEAR(c.cap(count, m.strikes[k], yield), quote, capTolerance(quote))
                                << m.terms[j].ToString() << " " << m.strikes[k];
                        }
                    }
                } catch (const kez::Error& e) {
                    failure = e.message();
                }
                if (failure.empty()) continue;
                ++refused;
                // Only the bootstrap, whose caplets between the quoted terms follow interpolated par
                // volatilities, may meet a cap it cannot strip; it names that cap.
                EXPECT_EQ(stripping, 1) << failure;
                EXPECT_NE(failure.find(" cap at strike "), std::string::npos) << failure;
            }
        }
    }
    EXPECT_GE(newtonMarkets, 200);
    EXPECT_GT(stripped, 8 * newtonMarkets);
    std::printf("random markets: %d strips, %d refused by name\n", stripped, refused);
}

// --- Caps on the schedule's dates, each caplet at its expiry volatility ---------------------------

namespace {

struct CapCase {
    const char* name;
    int paymentType;
    bool priceVolatility;
};

} // namespace

TEST(CapFloorSchedule, CapletsRunOverTheScheduleAtTheirExpiryVolatilities) {
    // Start Saturday 2025-05-03 to 2027-05-03, quarterly, 3 %, 1e7, weekends-only calendar. The
    // caplets used to roll from the adjusted first date (05-05 + 3 months ...) and read each
    // volatility at the period end.
    Market m;
    m.ref = Date("2025-04-30");
    m.parVols({0.25, 0.23, 0.21, 0.20, 0.18});
    const CapVolStripping strip = m.build();
    const kez::YieldCurve curve = flatCurve(m.ref, 0.03);
    const std::vector<Date> schedule{Date("2025-05-05"), Date("2025-08-04"), Date("2025-11-03"), Date("2026-02-03"),
                                     Date("2026-05-04"), Date("2026-08-03"), Date("2026-11-03"), Date("2027-02-03"),
                                     Date("2027-05-03")};
    for (const CapCase& c : {CapCase{"in arrears", 0, false}, CapCase{"in advance", 1, false}}) {
        SCOPED_TRACE(c.name);
        kez::CapFloor cap(1, m.ref, Date("2025-05-03"), Date("2027-05-03"), 4, 0.03, c.paymentType, c.priceVolatility,
                          curve, strip, 0, kAct365, 1e7, m.calendar);
        ASSERT_EQ(cap.NumCaplets(), 8);
        double expected = 0.0;
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(cap.StartDates()[i], schedule[i]);
            EXPECT_EQ(cap.EndDates()[i], schedule[i + 1]);
            const double vol = strip.YieldVolAtTandK(schedule[i], 0.03);
            EXPECT_EQ(cap.CapletVols()[i], vol);
            const double tau = (schedule[i + 1] - schedule[i]) / 365.0, T = (schedule[i] - m.ref) / 365.0;
            const double F = (curve.DiscountFactor(schedule[i]) / curve.DiscountFactor(schedule[i + 1]) - 1) / tau;
            // Paid in advance the notional is scaled by 1 / (1 + τ K).
            const double N = c.paymentType == 1 ? 1e7 / (1 + tau * 0.03) : 1e7;
            // Discounted from the payment date: the period's end, or its start when paid in advance.
            const double df = curve.DiscountFactor(c.paymentType == 1 ? schedule[i] : schedule[i + 1]);
            expected += df * N * tau * black(F, 0.03, vol, T);
        }
        EXPECT_NEAR(cap.Price(), expected, 1e-6);
    }
}

TEST(CapFloorSchedule, TenorAndDatedFormsBuildTheSameCaplets) {
    // The tenor form's caplets end on its maturity, so a dated cap to that maturity has as many
    // caplets (12 over three years), not one more.
    Market m;
    m.parVols({0.25, 0.23, 0.21, 0.20, 0.18});
    const CapVolStripping strip = m.build();
    const kez::YieldCurve curve = flatCurve(m.ref, 0.03);
    kez::CapFloor byTenor(1, Date("2025-05-03"), Date("2025-05-03"), Period("3Y"), 4, 0.03, 0, false, curve, strip, 0,
                          kAct365, 1e7, m.calendar);
    ASSERT_EQ(byTenor.NumCaplets(), 12);
    EXPECT_EQ(byTenor.EndDates().back(), Date("2028-05-03"));
    kez::CapFloor dated(1, m.ref, Date("2025-05-03"), byTenor.EndDates().back(), 4, 0.03, 0, false, curve, strip, 0,
                        kAct365, 1e7, m.calendar);
    EXPECT_EQ(dated.NumCaplets(), 12);
    EXPECT_EQ(dated.StartDates(), byTenor.StartDates());
    EXPECT_EQ(dated.Price(), byTenor.Price());
}

TEST(CapFloorSchedule, ACapletWithoutVolatilityIsWorthItsIntrinsicValue) {
    const Date ref("2025-01-15"), start("2025-06-16"), end("2025-09-16");
    const kez::YieldCurve curve = flatCurve(ref, 0.03);
    const double tau = 92.0 / 365.0, F = (curve.DiscountFactor(start) / curve.DiscountFactor(end) - 1) / tau;
    const double PF = 1 / (1 + tau * F);
    struct Case {
        int type;
        double K;
        bool priceVolatility;
        double expected;
    };
    // PVs: the rate caplets discounted from the end; the price-volatility caplet pays PK - PF per 1 / PK
    // at the start, discounted from there.
    const double dfStart = curve.DiscountFactor(start), dfEnd = curve.DiscountFactor(end);
    const Case cases[] = {
        {1, 0.02, false, dfEnd * tau * (F - 0.02)},
        {1, 0.04, false, 0.0},
        {0, 0.04, false, dfEnd * tau * (0.04 - F)},
        {1, 0.02, true, dfStart * (1 / (1 + tau * 0.02) - PF) * (1 + tau * 0.02)},
    };
    for (const Case& c : cases) {
        kez::CapletFloorlet caplet(0, curve, c.type, c.K, 0.0, start, end, false, c.priceVolatility, 1, 1.0);
        EXPECT_NEAR(caplet.Price(), c.expected, 1e-15) << c.type << " " << c.K;
        EXPECT_EQ(caplet.FwdVega(), 0.0);
    }
}

TEST(CapFloorSchedule, NonFiniteCapletAndCapInputsAreRefusedByName) {
    const Date ref("2025-01-15"), start("2025-06-16"), end("2025-09-16");
    const kez::YieldCurve curve = flatCurve(ref, 0.03);
    struct Case {
        double K, sigma, notional;
        std::string expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {inf, 0.2, 1.0, "Strike must be finite, not inf"},
        {0.03, std::nan(""), 1.0, "Volatility must be a non-negative number, not nan"},
        {0.03, inf, 1.0, "Volatility must be a non-negative number, not inf"},
        {0.03, -0.2, 1.0, "Volatility must be a non-negative number, not -0.2"},
        {0.03, 0.2, std::nan(""), "Notional must be finite, not nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kez_test::errorMessage([&] { kez::CapletFloorlet(0, curve, 1, c.K, c.sigma, start, end, false, false, 1, c.notional); }),
                  c.expected);
    Market m;
    m.parVols({0.25, 0.23, 0.21, 0.20, 0.18});
    const CapVolStripping strip = m.build();
    EXPECT_EQ(kez_test::errorMessage([&] {
                  kez::CapFloor(1, ref, Date("2025-04-15"), Date("2027-04-15"), 4, inf, 0, false, curve, strip, 0,
                                kAct365, 1.0, m.calendar);
              }),
              "Strike must be finite, not inf");
}

}  // namespace cap_strip_repricing_test
}  // namespace
