#include "kez/bonds/CreditCurve.hpp"

#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {

constexpr const char* kWrongVariable = "Wrong interpolated variable";
constexpr const char* kNoGlobal = "Global bootstrap not yet implemented for credit curves.";

bool isImmDate(const Date& d) { return d.DayOfMonth() == 20 && d.Month() % 3 == 0; }

// The CFETS maturity of a tenor at t; the null date for a tenor that is skipped. A quarter date
// counts as passed once the step-in day t + 1 has reached it: a swap traded on the 19th that
// matured on the 20th would protect nothing (protection runs from the step-in day) while owing a
// quarter's premium, and no survival but zero would reprice it.
Date cfetsMaturity(const std::string& tenor, const Date& t) {
    const Date stepIn = t + 1;
    const int y = t.Year();
    auto imm = [](int month, int year) { return Date(20, month, year); };
    // The first of two quarter dates after the step-in day, else the later one a year on.
    auto firstOf = [&](int m1, int m2) {
        if (stepIn < imm(m1, y)) return imm(m1, y);
        if (stepIn < imm(m2, y)) return imm(m2, y);
        return imm(m2, y + 1);
    };
    if (tenor == "3M") return firstOf(3, 6);
    if (tenor == "6M") return firstOf(6, 9);
    if (tenor == "9M") return firstOf(9, 12);
    if (tenor == "1Y") return stepIn < imm(12, y) ? imm(12, y) : imm(12, y + 1);
    if (tenor == "2Y" || tenor == "3Y" || tenor == "4Y" || tenor == "5Y") return imm(12, y + (tenor[0] - '0'));
    if (!tenor.empty() && tenor.back() == 'D') return t.Advance(Period(tenor).length(), Days);
    return Date();
}

} // namespace

const char* const CreditCurve::kCfetsName = "CFETS-Index";

Date CreditCurve::CfetsMaturity(const std::string& tenor, const Date& referenceDate) {
    return cfetsMaturity(tenor, referenceDate);
}

const std::vector<std::string>& CreditCurve::CfetsTenors() {
    static const std::vector<std::string> tenors{"3M", "6M", "9M", "1Y", "2Y", "3Y", "4Y", "5Y"};
    return tenors;
}

CalibrationSetPtr CreditCurve::CfetsCalibrationSet(const Date& referenceDate,
                                                   const std::map<std::string, double>& spreads, double recoveryRate,
                                                   const boost::shared_ptr<Calendar>& calendar, int cdsDayCounter,
                                                   int cdsConvention) {
    const boost::shared_ptr<Calendar> cal = calendar ? calendar : boost::shared_ptr<Calendar>(new Calendar());
    CalibrationSetPtr set(new CalibrationSet());
    std::vector<std::tuple<Date, double, std::string>> entries;
    if (!(recoveryRate >= 0.0 && recoveryRate < 1.0))
        KEZ_FAIL("CFETS credit curve: recovery rate ", recoveryRate, " is outside [0, 1)");
    // A quote the table has no maturity for would otherwise leave the curve without it, unnoticed;
    // a day count is read only where it lands on a quarterly roll date, as the tenors do.
    static const char* const kRead =
        "3M, 6M, 9M, 1Y to 5Y, or a number of days that lands on 20 March, June, September or December, "
        "such as 2623D from 2025-10-15 (2032-12-20)";
    std::map<std::string, Date> maturities;
    for (const auto& entry : spreads) {
        Date maturity;
        try {
            maturity = cfetsMaturity(entry.first, referenceDate);
        } catch (...) {
            // A text the tenor reader cannot take is a tenor the curve does not read: refused below by name.
            maturity = Date();
        }
        maturities[entry.first] = maturity;
        if (maturity == Date())
            throw std::invalid_argument("CFETS credit curve: the quote '" + entry.first +
                                        "' is not a tenor the curve reads (" + kRead + ")");
        if (!isImmDate(maturity))
            throw std::invalid_argument("CFETS credit curve: the quote '" + entry.first + "' reaches " +
                                        maturity.ToString("-") +
                                        ", not 20 March, June, September or December; the curve reads " + kRead);
    }
    for (const auto& [tenor, spread] : spreads) {
        if (!(spread >= 0.0) || !std::isfinite(spread))
            KEZ_FAIL("CFETS credit curve: spread of tenor ", tenor, " must be a number of basis points >= 0: ", spread);
        entries.emplace_back(maturities.at(tenor), spread / 10000.0, tenor);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    const DayCounter dayCounter(cdsDayCounter);
    for (const auto& [maturity, spread, tenor] : entries)
        set->add(CalibrationInstrumentPtr(new CreditDefaultSwap(1000000.0, referenceDate, maturity, referenceDate,
                                                                spread, recoveryRate, cal, dayCounter, cdsConvention,
                                                                kCfetsName)));
    if (set->CreditDefaultSwapCount() == 0) throw "No valid CFETS spreads provided for credit curve construction";
    return set;
}

CreditCurve::CreditCurve(const Date& referenceDate, const CalibrationSetPtr& instruments,
                         const boost::shared_ptr<YieldCurve>& discountCurve, int curveVariable, int interpolationMethod)
    : GenericCurve(referenceDate, curveVariable, interpolationMethod),
      BootstrappedCurve(instruments, referenceDate, false, curveVariable, interpolationMethod, 1),
      m_yieldCurve(discountCurve), m_newton(*this, &CreditCurve::ObjectiveFunction, 1e-9) {
    m_interpolation.m_method = static_cast<InterpolationMethod>(interpolationMethod);
    m_interpolation.m_extrapolation = EXTRAP_FLAT;
    Validate();
    SetPillarInstruments(m_instrumentsPortfolio->InstrumentsByMaturityCredit());
    LocalBootstrap();
}

CreditCurve::CreditCurve(const Date& referenceDate, const std::map<std::string, double>& spreads,
                         const boost::shared_ptr<YieldCurve>& discountCurve, double recoveryRate, int curveVariable,
                         int interpolationMethod, const boost::shared_ptr<Calendar>& calendar, int cdsDayCounter,
                         int cdsConvention)
    : CreditCurve(referenceDate,
                  CfetsCalibrationSet(referenceDate, spreads, recoveryRate, calendar, cdsDayCounter, cdsConvention),
                  discountCurve, curveVariable, interpolationMethod) {}

CreditCurve::CreditCurve(const CreditCurve& other)
    : ObjectInterface(other), GenericCurve(other), BootstrappedCurve(other), m_yieldCurve(other.m_yieldCurve),
      m_cdsIndex(other.m_cdsIndex), m_hazardRates(other.m_hazardRates),
      m_survivalProbabilities(other.m_survivalProbabilities), m_recoveryRates(other.m_recoveryRates),
      m_newton(*this, &CreditCurve::ObjectiveFunction, 1e-9) {}

CreditCurve::~CreditCurve() = default;

void CreditCurve::Validate() const {
    if (!m_yieldCurve) KEZ_FAIL("A credit curve needs a discount curve");
    if (!m_instrumentsPortfolio) KEZ_FAIL("The calibration set is not valid for a credit curve");
    if (m_yieldCurve->m_referenceDate != m_referenceDate)
        throw "Reference dates of credit curve and yield curve must be the same";
    const int yv = m_yieldCurve->m_interpolatedVariable;
    const bool paired = (m_interpolatedVariable == CV_HAZARD_RATES && (yv == 0 || yv == 1 || yv == -1)) ||
                        (m_interpolatedVariable == CV_NO_DEFAULT_PROBABILITY && yv == CV_DISCOUNT_FACTORS);
    if (!paired)
        throw "Interpolation should be on hazard rates (for credit curve) and zero rates (for yield curve) or pnd "
              "(for credit curve)  and df (for yield curve)";
    if (m_yieldCurve->m_interpolationMethod != m_interpolationMethod)
        throw "Interpolation methods of credit curve and yield curve must be the same";
    if (m_instrumentsPortfolio->CreditDefaultSwapCount() == 0)
        KEZ_FAIL("The calibration set is not valid for a credit curve");
    for (std::uint32_t i = 0; i < m_instrumentsPortfolio->CreditDefaultSwapCount(); ++i) {
        const CreditDefaultSwapPtr cds = m_instrumentsPortfolio->CreditDefaultSwap(i);
        if (cds->m_valuationDate != m_referenceDate)
            throw "Reference date of the curve and valuation dates of the cds must be equal";
        if (!isImmDate(cds->m_maturityDate))
            throw "Maturity of the CDS must be a 20th of March, June, September or December for the credit curve "
                  "building";
        // Protection runs from the step-in day (the trade date + 1, or the valuation date if later):
        // a swap that ends on or before it protects nothing, and only a survival of zero would make
        // its premium worth nothing too.
        const Date stepIn = std::max(cds->m_tradeDate + 1, cds->m_valuationDate);
        if (!(cds->m_maturityDate > stepIn))
            KEZ_FAIL("CreditCurve: CDS ", i, " '", cds->m_name, "' matures on ", cds->m_maturityDate.ToISOString(),
                     ", not after its step-in day ", stepIn.ToISOString(), " (reference date ",
                     m_referenceDate.ToISOString(), "): it protects nothing");
        // At a recovery of 1 default costs nothing; above it, or below 0, hazards turn negative.
        if (!(cds->m_recoveryRate >= 0.0 && cds->m_recoveryRate < 1.0))
            KEZ_FAIL("CreditCurve: CDS ", i, " '", cds->m_name, "' has recovery rate ", cds->m_recoveryRate,
                     ", outside [0, 1)");
    }
}

namespace {

// Average hazard rates are interpolated as the cumulative hazard h t: interpolating the average
// itself lets h t fall between pillars (survival rising) wherever the average falls steeply. The
// step methods would put every default on a pillar date; they, the linear method and linear-xy
// (h t linear, which is what it means on an average) give the piecewise flat forward hazard of the
// ISDA model instead.
InterpolationMethod cumulativeHazardMethod(int method) {
    return method == INTERP_FLAT || method == INTERP_CLOSEST || method == INTERP_LINEARXY
               ? INTERP_LINEAR
               : static_cast<InterpolationMethod>(method);
}

// On survival probabilities the step methods would put every default on a pillar date, and
// linear-xy (S t linear) loses the node S(0) = 1, whose S t is 0: S would sit at its first
// pillar's value from the first instant, every default of that segment on the reference date.
// They give the flat forward hazard too: ln S linear.
InterpolationMethod survivalMethod(int method) {
    return method == INTERP_FLAT || method == INTERP_CLOSEST || method == INTERP_LINEARXY
               ? INTERP_LOGLINEAR
               : static_cast<InterpolationMethod>(method);
}

} // namespace

void CreditCurve::SetInterpolationPoints() {
    m_interpolation.X = m_times;
    // The first pass of a curved method solves on the local flat forward hazard: a spline through
    // the pillars solved so far swings past the next quote, which then has no root.
    const bool local = m_localFirstPass && m_interpolationMethod > INTERP_LOGLINEAR;
    if (m_interpolatedVariable == CV_HAZARD_RATES) {
        m_interpolation.m_method = cumulativeHazardMethod(local ? INTERP_LINEAR : m_interpolationMethod);
        std::vector<double> H(m_times.size());
        for (std::size_t i = 0; i < H.size(); ++i)
            H[i] = m_hazardRates[i] * m_times[i];
        m_interpolation.Y = H;
    } else {
        m_interpolation.m_method = survivalMethod(local ? INTERP_LOGLINEAR : m_interpolationMethod);
        m_interpolation.Y = m_survivalProbabilities;
    }
    if (m_interpolation.m_method == 8) m_interpolation.autoSetBoundaryDerivatives();
}

double CreditCurve::CumulativeHazard(double t) const {
    if (m_interpolatedVariable != CV_HAZARD_RATES && m_interpolatedVariable != CV_NO_DEFAULT_PROBABILITY)
        throw kWrongVariable;
    if (std::isnan(t)) KEZ_FAIL("Interpolation: the point to interpolate at is not a number");
    if (t <= 0.0) return 0.0;
    const std::vector<double>& X = m_interpolation.X;
    const std::size_t n = X.size();
    if (n == 0 || m_interpolation.Y.size() != n) throw "Interpolation: wrong dimension";
    const bool hazards = m_interpolatedVariable == CV_HAZARD_RATES;
    // Node values as cumulative hazards; the survival curve's first node is the reference date.
    auto H = [&](std::size_t i) {
        const double y = m_interpolation.Y[i];
        return hazards ? y : -std::log(y);
    };
    if (hazards && t <= X[0]) return H(0) * t / X[0];
    // Past the last pillar the last forward hazard carries on, so survival keeps falling.
    if (t >= X[n - 1]) {
        if (n == 1) return H(0) * t / X[0];
        const double slope = (H(n - 1) - H(n - 2)) / (X[n - 1] - X[n - 2]);
        return H(n - 1) + slope * (t - X[n - 1]);
    }
    const double y = m_interpolation.Interpolate(t);
    return hazards ? y : -std::log(y);
}

void CreditCurve::RequireSurvivalNeverRises(const std::vector<std::uint32_t>& solved) const {
    if (m_times.empty()) return;
    // The local methods (linear or log-linear in the cumulative hazard or the survival) are monotone
    // between pillars: survival never rises where the pillars' cumulative hazards never fall. Any
    // doubt goes to the day-by-day search below, which names the day.
    if (m_interpolationMethod <= INTERP_LOGLINEAR) {
        double previous = 0.0;
        bool monotone = true;
        for (const double t : m_times) {
            if (!(t > 0.0)) continue;
            const double H = CumulativeHazard(t);
            if (!(H >= previous - 1e-12 * std::max(1.0, std::fabs(previous)))) {
                monotone = false;
                break;
            }
            previous = std::max(previous, H);
        }
        if (monotone) return;
    }
    // Pillars apart, curved methods can bend between them: a day's step finds any rise that
    // moves a swap's value.
    const double last = m_times.back();
    const auto days = static_cast<std::int64_t>(std::ceil(last * 365.0));
    double previous = 0.0, previousT = 0.0;
    for (std::int64_t k = 1; k <= days; ++k) {
        const double t = std::min(static_cast<double>(k) / 365.0, last);
        const double H = CumulativeHazard(t);
        if (!(H >= previous - 1e-12 * std::max(1.0, std::fabs(previous)))) {
            // The swap whose pillar closes the segment where survival rises.
            std::size_t p = 0;
            while (p + 1 < m_times.size() && m_times[p] < t) ++p;
            const std::size_t first = m_interpolatedVariable == CV_NO_DEFAULT_PROBABILITY ? 1 : 0;
            const std::size_t q = std::min(p >= first ? p - first : 0, solved.size() - 1);
            const CreditDefaultSwapPtr cds = m_instrumentsPortfolio->CreditDefaultSwap(solved[q]);
            KEZ_FAIL("CreditCurve: survival rises from ", std::exp(-previous), " at ", previousT * 365.0, " days to ",
                     std::exp(-H), " at ", t * 365.0, " days, before the pillar of CDS '", cds->m_name,
                     "' maturing ", cds->m_maturityDate.ToISOString(), " (spread ", cds->m_spread,
                     "): interpolation method ", m_interpolationMethod,
                     " cannot reprice these quotes with a survival probability that never rises");
        }
        previous = std::max(previous, H);
        previousT = t;
    }
}

void CreditCurve::LocalBootstrap() {
    if (m_interpolatedVariable != CV_HAZARD_RATES && m_interpolatedVariable != CV_NO_DEFAULT_PROBABILITY)
        throw kWrongVariable;
    const bool survival = m_interpolatedVariable == CV_NO_DEFAULT_PROBABILITY;
    if (survival) {
        m_dates.push_back(m_referenceDate);
        m_times.push_back(0.0);
        m_hazardRates.push_back(0.0);
        m_survivalProbabilities.push_back(1.0);
        m_variables.push_back(1.0);
    }
    const auto count = static_cast<std::uint32_t>(m_instrumentsPortfolio->CreditDefaultSwapCount());
    const std::size_t first = survival ? 1 : 0;
    std::vector<std::uint32_t> solved;
    const auto setPillar = [&](std::size_t p, double h) {
        m_hazardRates[p] = h;
        m_survivalProbabilities[p] = std::exp(-h * m_times[p]);
        m_variables[p] = survival ? m_survivalProbabilities[p] : h;
    };
    m_localFirstPass = true;
    for (m_cdsIndex = 0; m_cdsIndex < count; ++m_cdsIndex) {
        const CreditDefaultSwapPtr cds = m_instrumentsPortfolio->CreditDefaultSwap(m_cdsIndex);
        if (!m_dates.empty() && !(cds->m_maturityDate > m_dates.back())) continue;
        solved.push_back(m_cdsIndex);
        const double t = TimeOf(cds->m_maturityDate);
        m_dates.push_back(cds->m_maturityDate);
        m_times.push_back(t);
        m_hazardRates.push_back(0.0);
        m_survivalProbabilities.push_back(1.0);
        m_recoveryRates.push_back(cds->m_recoveryRate);
        m_variables.push_back(survival ? 1.0 : 0.0);
        SetInterpolationPoints();
        m_pillar = m_times.size() - 1;
        // The credit triangle (spread = loss given default times hazard) lands close to the root.
        const double triangle = cds->m_spread / (1.0 - cds->m_recoveryRate);
        setPillar(m_pillar, SolvePillar(*cds, triangle > 0.0 ? triangle : 0.001));
    }
    m_localFirstPass = false;
    SetInterpolationPoints();
    // A curved interpolation (the splines) moves earlier segments as later pillars arrive: each
    // pass solves every pillar again with all the others in place, until every swap reprices on
    // the whole curve. Local methods reprice after the first pass and take none.
    const boost::shared_ptr<CreditCurve> self(this, [](CreditCurve*) {});
    const auto worstMiss = [&](std::uint32_t& worst) {
        double miss = 0.0;
        for (const std::uint32_t i : solved) {
            const CreditDefaultSwapPtr cds = m_instrumentsPortfolio->CreditDefaultSwap(i);
            const double residual = cds->Price(self, m_yieldCurve) + cds->m_accruedPremium;
            const double scaled = std::fabs(residual) / ResidualTolerance(*cds);
            if (!(scaled <= miss)) {
                miss = scaled;
                worst = i;
            }
        }
        return miss;
    };
    // A local method's segment up to a pillar reads only the pillars up to it, and each swap ends on
    // its pillar: the swap solved there reprices on the finished curve as it did when solved.
    if (m_interpolationMethod <= INTERP_LOGLINEAR) {
        RequireSurvivalNeverRises(solved);
        return;
    }
    constexpr int kMaxPasses = 100;
    std::uint32_t worst = 0;
    for (int pass = 0; pass < kMaxPasses && !(worstMiss(worst) <= 1.0); ++pass) {
        for (std::size_t k = 0; k < solved.size(); ++k) {
            m_cdsIndex = solved[k];
            m_pillar = k + first;
            setPillar(m_pillar, SolvePillar(*m_instrumentsPortfolio->CreditDefaultSwap(m_cdsIndex),
                                            m_hazardRates[m_pillar]));
            SetInterpolationPoints();
        }
    }
    if (!(worstMiss(worst) <= 1.0)) {
        const CreditDefaultSwapPtr cds = m_instrumentsPortfolio->CreditDefaultSwap(worst);
        KEZ_FAIL("CreditCurve: CDS ", worst, " '", cds->m_name, "' maturing ", cds->m_maturityDate.ToISOString(),
                 " misses its quote by ", cds->Price(self, m_yieldCurve) + cds->m_accruedPremium,
                 " on the finished curve after ", kMaxPasses, " passes of interpolation method ",
                 m_interpolationMethod);
    }
    RequireSurvivalNeverRises(solved);
}

double CreditCurve::ResidualTolerance(const CreditDefaultSwap& cds) {
    // The clean value of a swap moves by about its notional per unit of hazard: this leaves a
    // ten-thousandth of a basis point of upfront.
    return 1e-8 * std::max(1.0, std::fabs(cds.m_notional));
}

double CreditCurve::SolvePillar(const CreditDefaultSwap& cds, double guess) {
    const double tolerance = ResidualTolerance(cds);
    const auto fits = [&](double h, double value) { return std::isfinite(h) && std::fabs(value) <= tolerance; };
    // The curve's dates stay put while the pillar moves: the swap's grid and discounting are read
    // once. A local interpolation leaves survival up to the previous pillar where it is.
    struct Revaluing {
        CreditCurve& curve;
        ~Revaluing() {
            curve.m_revalue = false;
            curve.m_revaluation.reset();
            curve.m_keptUpTo = Date();
        }
    } revaluing{*this};
    if (cds.m_cdsConvention != 0) {
        m_revalue = true;
        const bool local = m_interpolation.m_method == INTERP_LINEAR || m_interpolation.m_method == INTERP_LOGLINEAR;
        if (local && m_pillar >= 1 && m_pillar < m_dates.size()) m_keptUpTo = m_dates[m_pillar - 1];
    }
    // Secant steps: the swap's value is close to linear in the pillar's average hazard, so from a
    // guess near the root a handful of valuations reach it to round-off.
    {
        double x0 = guess > 0.0 ? guess : 0.001, f0 = ObjectiveFunction(x0);
        double x1 = 1.01 * x0, f1 = ObjectiveFunction(x1);
        for (int i = 0; i < 50 && std::isfinite(f0) && std::isfinite(f1) && f1 != f0; ++i) {
            const double x2 = x1 - f1 * (x1 - x0) / (f1 - f0);
            if (!std::isfinite(x2)) break;
            const double f2 = ObjectiveFunction(x2);
            // A negative average hazard inside the tolerance (a quote of zero, whose root is 0)
            // would give survival above 1: the search below starts at 0 and keeps to the
            // probabilities.
            if (std::fabs(x2 - x1) <= 1e-10 * std::fabs(x2) || f2 == 0.0) {
                if (x2 >= 0.0 && fits(x2, f2)) return x2;
                break;
            }
            x0 = x1, f0 = f1, x1 = x2, f1 = f2;
        }
    }
    try {
        const double h = m_newton.solve(guess > 0.0 ? guess : 0.001, 0.0);
        if (h >= 0.0 && fits(h, ObjectiveFunction(h))) return h;
    } catch (...) {
        // Stalled or diverged Newton steps: the bracketed search below decides.
    }
    // No protection is bought without default, so the swap's value rises from -(its premium) at
    // h = 0; a hazard at which it is positive closes the bracket.
    double low = 0.0, fLow = ObjectiveFunction(low);
    if (fits(low, fLow)) return low;
    double high = 0.01, fHigh = ObjectiveFunction(high);
    // A pillar solved again sits near its last value; far from it a curved method can swing the
    // survival below zero before the value changes sign, so the bracket is first sought around it.
    for (double a = 0.5 * guess, b = 2.0 * guess; guess > 0.0 && a > 1e-6 * guess; a *= 0.5, b *= 2.0) {
        const double fa = ObjectiveFunction(a), fb = ObjectiveFunction(b);
        if (fits(a, fa)) return a;
        if (fits(b, fb)) return b;
        if (!std::isfinite(fa) || !std::isfinite(fb)) break;
        if (fa * fb <= 0.0) {
            low = a, fLow = fa, high = b, fHigh = fb;
            break;
        }
    }
    while (std::isfinite(fHigh) && fLow * fHigh > 0.0 && high < 1e3) {
        low = high;
        fLow = fHigh;
        high *= 2.0;
        fHigh = ObjectiveFunction(high);
    }
    const char* why = "the search ended outside the tolerance";
    if (!std::isfinite(fLow) || !std::isfinite(fHigh) || fLow * fHigh > 0.0) {
        why = "its value does not change sign for hazard rates from 0 to 1000";
    } else {
        // Regula falsi with the Illinois halving: it keeps the bracket and converges superlinearly.
        int side = 0;
        for (int i = 0; i < 300; ++i) {
            const double h = (low * fHigh - high * fLow) / (fHigh - fLow);
            const double fh = ObjectiveFunction(h);
            if (fits(h, fh)) return h;
            if (!std::isfinite(fh)) break;
            if ((fh > 0.0) == (fHigh > 0.0)) {
                high = h;
                fHigh = fh;
                if (side == -1) fLow /= 2.0;
                side = -1;
            } else {
                low = h;
                fLow = fh;
                if (side == 1) fHigh /= 2.0;
                side = 1;
            }
            if (!(high - low > 1e-15 * high)) break;
        }
    }
    KEZ_FAIL("CreditCurve: can not calibrate CDS '", cds.m_name, "' maturing ",
             cds.m_maturityDate.ToISOString(), " (spread ", cds.m_spread, ", recovery ", cds.m_recoveryRate, "): ",
             why);
}

void CreditCurve::GlobalBootstrap() { KEZ_FAIL(kNoGlobal); }

std::vector<double> CreditCurve::ObjectiveFunction(const std::vector<double>&) { KEZ_FAIL(kNoGlobal); }

double CreditCurve::ObjectiveFunction(double x) {
    const std::size_t i = m_pillar;
    if (i >= m_times.size() || i >= m_interpolation.Y.size()) throw "Interpolation: wrong dimension";
    if (m_interpolatedVariable == CV_HAZARD_RATES)
        m_interpolation.Y[i] = x * m_times[i];
    else if (m_interpolatedVariable == CV_NO_DEFAULT_PROBABILITY)
        m_interpolation.Y[i] = std::exp(-x * m_times[i]);
    else
        throw kWrongVariable;
    if (m_interpolation.m_method == 8) m_interpolation.autoSetBoundaryDerivatives();
    const CreditDefaultSwapPtr cds = m_instrumentsPortfolio->CreditDefaultSwap(m_cdsIndex);
    if (m_revalue) {
        // Made on the first trial, so that the survival it reads on making is that trial's.
        if (!m_revaluation) m_revaluation = std::make_shared<CreditDefaultSwapRevaluation>(*cds, *this, *m_yieldCurve);
        return m_revaluation->Value(*this, m_keptUpTo) + cds->m_accruedPremium;
    }
    // The swap prices on this very curve while it is being solved; it must not own it.
    const boost::shared_ptr<CreditCurve> self(this, [](CreditCurve*) {});
    return cds->Price(self, m_yieldCurve) + cds->m_accruedPremium;
}

CurveMap CreditCurve::bumpedCurves(const Date&, double, const Date&) {
    KEZ_FAIL("Bumping not implemented for Credit curves yet");
}

BootstrappedCurvePtr CreditCurve::bumpedCurveFlat(double, bool, const std::map<int, BootstrappedCurvePtr>&) {
    KEZ_FAIL("Bumping flat not implemented for Credit curves yet");
}

void CreditCurve::SetSwapPricingYieldCurves(const std::map<int, BootstrappedCurvePtr>&) {}

BootstrappedCurvePtr CreditCurve::cloneRebootstrapCurve() {
    return BootstrappedCurvePtr(new CreditCurve(m_referenceDate, m_instrumentsPortfolio->clone(), m_yieldCurve,
                                                m_interpolatedVariable, m_interpolationMethod));
}

boost::shared_ptr<CreditCurve> CreditCurve::Clone() const {
    return boost::shared_ptr<CreditCurve>(new CreditCurve(*this));
}

double CreditCurve::HazardRate(double t) const {
    if (t <= 0.0) return 0.0;
    return CumulativeHazard(t) / t;
}

double CreditCurve::HazardRate(const Date& date) const { return HazardRate(TimeOf(date)); }

double CreditCurve::NoDefaultProbability(double t) const { return std::exp(-CumulativeHazard(t)); }

double CreditCurve::NoDefaultProbability(const Date& date) const { return NoDefaultProbability(TimeOf(date)); }

double CreditCurve::ForwardHazardRate(double t1, double t2) const {
    if (t1 == t2) KEZ_FAIL("ForwardHazardRate needs two different times");
    return std::log(NoDefaultProbability(t1) / NoDefaultProbability(t2)) / (t2 - t1);
}

double CreditCurve::ForwardHazardRate(const Date& date1, const Date& date2) const {
    return ForwardHazardRate(TimeOf(date1), TimeOf(date2));
}

double CreditCurve::DefaultProbability(double t1, double t2) const {
    return NoDefaultProbability(t1) - NoDefaultProbability(t2);
}

double CreditCurve::DefaultProbability(const Date& date1, const Date& date2) const {
    return DefaultProbability(TimeOf(date1), TimeOf(date2));
}

double CreditCurve::DefaultProbability(double t) const { return NoDefaultProbability(0.0) - NoDefaultProbability(t); }

double CreditCurve::DefaultProbability(const Date& date) const { return DefaultProbability(TimeOf(date)); }

const std::type_info& CreditCurve::GetTypeInfo() const { return typeid(*this); }

std::string CreditCurve::className(bool shortForm) const {
    return shortForm ? "CreditCurve" : "class kez::CreditCurve";
}

ReportTable CreditCurve::Report() const {
    ReportTable table;
    std::vector<Any>& dates = table["1 - Dates"];
    for (const Date& d : m_dates)
        dates.emplace_back(d);
    std::vector<Any>& hazards = table["2 - Hazard rates"];
    for (double h : m_hazardRates)
        hazards.emplace_back(h);
    std::vector<Any>& survival = table["3 - Survival probabilities "];
    for (double s : m_survivalProbabilities)
        survival.emplace_back(s);
    return table;
}

FlatMap CreditCurve::toMap(WrittenObjectList&, std::string) const { throw kNotImplementedForClass; }
void CreditCurve::fromMap(const FlatMap&, WrittenObjectList&, std::string) { throw kNotImplementedForClass; }
boost::property_tree::ptree CreditCurve::toPtree(WrittenObjectList&) const { throw kNotImplementedForClass; }
void CreditCurve::fromPtree(const boost::property_tree::ptree&, WrittenObjectList&) { throw kNotImplementedForClass; }

} // namespace kez
