// Spread, credit and rate-sensitivity measures of the fixed-rate bond on curves.
#include "kez/bonds/FixedRateBond.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CouponPeriods.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

namespace {

constexpr double kSolveTolerance = 1e-9;
// Applied up and down around each node, so a key-rate difference spans 0.001 in rate.
constexpr double kKeyRateBump = 0.0005;
// Applied upwards only and divided out again, which leaves a delta per unit of rate, not per bump.
constexpr double kGirrDeltaBump = 0.0001;
constexpr double kGirrCurvatureShift = 0.017;

// Entry i here and entry i of girrTenors name the same vertex: rates are read at the years and
// placed at the tenors. Change both lists together; the callers compare only their sizes, not
// their order.
const std::vector<double>& girrYears() {
    static const std::vector<double> years{0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0, 15.0, 20.0, 30.0};
    return years;
}

const std::vector<Period>& girrTenors() {
    static const std::vector<Period> tenors{Period("3M"),  Period("6M"),  Period("1Y"),  Period("2Y"),
                                            Period("3Y"),  Period("5Y"),  Period("10Y"), Period("15Y"),
                                            Period("20Y"), Period("30Y")};
    return tenors;
}

// Periods per year of the spread and closed-form measures; a single payment compounds yearly.
double periodsPerYear(Frequency f) { return f == Once || f == NoFrequency ? 1.0 : static_cast<double>(f); }

// The zero curves every bumped sensitivity prices on, so that bumped and base prices come from
// curves of one construction.
YieldCurve zeroCurveOn(const Date& reference, const std::vector<Date>& dates, const std::vector<double>& rates) {
    return YieldCurve(reference, dates, rates, NoFrequency, -1, 2);
}

// Uses the same frequency and numeric settings as the date-based overload. Keep the two in step.
YieldCurve zeroCurveOn(const Date& reference, const std::vector<Period>& tenors, const std::vector<double>& rates,
                       const Calendar& calendar) {
    return YieldCurve(reference, tenors, rates, NoFrequency, -1, 2, calendar, kez::DayCounter(kez::DayCounter::Act360), Date());
}

} // namespace

// ----------------------------------------------------------------------------------------------
// Spreads

double FixedRateBond::objectiveSpread(FixedRateBond& bond, double s) {
    // The solver hands over only the bond and a trial spread, so everything else is read from
    // members that ZSpread must fill first.
    const std::vector<double>& t = bond.m_flowTimes;
    const std::vector<double>& r = bond.m_flowSpreadRates;
    // Restates the error per 100 of face, so the solver's tolerance means the same for a face of 1
    // or of a million; a zero face skips the division.
    const double scale = bond.m_faceValue != 0.0 ? 100.0 / bond.m_faceValue : 1.0;
    // With no entry beyond the settlement there is no flow to value, and the error is the whole
    // target price.
    if (t.size() < 2) return -bond.m_spreadTargetPrice * scale;
    const double f = periodsPerYear(bond.m_frequency);
    const std::vector<double>& flows = bond.m_spreadFlows;
    // Every flow, the redemption too, is discounted at the spread-shifted rate compounded with
    // the coupon frequency.
    double value = 0.0;
    // Index 0 is the settlement, so flow i - 1 is paid at time t[i]. At frequency 2, a rate of 3%,
    // a spread of 1% and one year, the factor is 1.02^-2, about 0.9612.
    for (std::size_t i = 1; i < t.size() && i <= flows.size(); ++i)
        value += flows[i - 1] * std::pow(1.0 + (r[i] + s) / f, -f * t[i]);
    return (value - bond.m_spreadTargetPrice) * scale;
}

// Yields one amount per payment entry after the settlement, the order objectiveSpread relies on,
// and nothing when no payment remains.
std::vector<double> FixedRateBond::nominalFlows() const {
    const std::size_t n = m_paymentSchedule.Size();
    if (n < 2) return {};
    std::vector<double> flows(n - 1, m_faceValue * m_coupon / periodsPerYear(m_frequency));
    // A short first period pays its part of the regular coupon, as the CHN price counts it.
    if (m_couponType == INTEREST) flows.front() *= firstPeriodShare().share;
    // The redemption is added after the first coupon is scaled. In the last period front and back
    // are the same element, and the other order would shrink the principal too: face 100, 4% twice
    // a year and a share of 0.5 must give 1 + 100.
    flows.back() += m_faceValue;
    return flows;
}

double FixedRateBond::ZSpread(double yield, const YieldCurvePtr& curve) {
    if (!curve || hasMatured()) return 0.0;
    return ZSpread(yield, *curve);
}

double FixedRateBond::ZSpread(double yield, const YieldCurve& curve) {
    // The yield is checked before the maturity test, so the check applies to a matured bond as
    // well.
    requireYield(yield, yieldFloorCHN(), "ZSpread");
    if (hasMatured()) return 0.0;
    const double target = dirtyPriceFromYieldCHN(yield, true, 0, true);
    // Fills the member, not a local copy, because nominalFlows later takes its size from it and
    // must match the times built here.
    if (m_paymentSchedule.Dates().empty()) m_paymentSchedule = PaymentSchedule();
    const std::vector<Date>& dates = m_paymentSchedule.Dates();
    std::vector<double> times(dates.size()), rates(dates.size());
    // The spread is defined while every shifted rate keeps its compounding base positive.
    double lowest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < dates.size(); ++i) {
        // Actual days over 365, whatever the bond's day counter; the same times serve to read the
        // curve and to discount.
        times[i] = static_cast<double>(dates[i] - m_settlement) / 365.0;
        rates[i] = curve.InterpolatedValue(times[i]);
        if (!std::isfinite(rates[i]))
            KEZ_FAIL("ZSpread: the curve's rate at ", dates[i].ToString("-"), " for ", describe(), " is not a number");
        // The settlement entry is left out because objectiveSpread never discounts with its rate.
        if (i > 0) lowest = std::min(lowest, rates[i]);
    }
    // Target, times, rates and flows must all be in place before the solver starts, since
    // objectiveSpread reads them at every trial spread.
    m_spreadTargetPrice = target;
    m_flowTimes = std::move(times);
    m_flowSpreadRates = std::move(rates);
    m_spreadFlows = nominalFlows();
    // The base 1 + (r + s) / f stays positive while s > -f - r, and the lowest rate sets the
    // tightest limit. With frequency 2 and a lowest rate of 1% the bound is -2.01. Without any
    // flow lowest is still infinite and -1 is used.
    const double lower = std::isfinite(lowest) ? -periodsPerYear(m_frequency) - lowest : -1.0;
    try {
        return BondNewtonSolver(*this, &FixedRateBond::objectiveSpread, kSolveTolerance).Solve(0.0, 0.0, lower);
    } catch (const Error& e) {
        // A solver failure is raised again with its own message appended; it never comes back as a
        // spread.
        KEZ_FAIL("Cannot calibrated! ", e.message());
    }
}

double FixedRateBond::GSpread(double yield, const YieldCurvePtr& curve) {
    if (!curve || hasMatured()) return 0.0;
    return GSpread(yield, *curve);
}

double FixedRateBond::GSpread(double yield, const YieldCurve& curve) {
    // An infinite negative floor sets no lower limit on the yield, since nothing is compounded
    // here.
    requireYield(yield, -std::numeric_limits<double>::infinity(), "GSpread");
    if (hasMatured()) return 0.0;
    // Reads the par rate at the unadjusted maturity, so a maturity rolled over a holiday does not
    // shift the point compared on the curve.
    return yield - curve.ParRate(m_unadjustedMaturity);
}

double FixedRateBond::ISpread(double yield, const YieldCurvePtr& swapCurve) {
    if (!swapCurve) return 0.0;
    requireYield(yield, -std::numeric_limits<double>::infinity(), "ISpread");
    // The same difference as GSpread, taken against the swap curve's par rate.
    return yield - swapCurve->ParRate(m_unadjustedMaturity);
}

double FixedRateBond::OAS(double yield, const YieldCurvePtr& curve, double, int) {
    if (!curve) return 0.0;
    return ZSpread(yield, curve);
}

// A failed yield solve is reported, not turned into a spread of zero.
double FixedRateBond::OAS(double cleanPrice, double, int) { return SimpleYield(cleanPrice + AccruedInterest(), true); }

namespace {

// The annuity per unit notional of a leg of frequency k and day count dayCountCode from the
// settlement to the maturity, rolled on the bond's added holidays, over DF(settlement).
double legAnnuity(const YieldCurve& curve, Calendar* bondCalendar, const Date& settlement, const Date& maturity,
                  bool endToEnd, int frequency, int dayCountCode) {
    // The swap leg's calendar: only the holidays added to the bond's own calendar.
    Calendar calendar;
    // A bond without a calendar, or whose calendar has no centre codes, leaves the leg on a plain
    // default calendar.
    if (bondCalendar && !bondCalendar->CentreCodes().empty()) calendar.AddHolidays(bondCalendar->Dates("Added"));
    const Frequency k = static_cast<Frequency>(frequency);
    const Schedule leg(settlement, maturity, k, calendar, ModifiedFollowing, endToEnd, false, false, false, true, true,
                       Date(), false);
    std::vector<Date> dates = leg.Dates();
    if (dates.size() < 2) throw std::out_of_range("invalid vector subscript");
    // The first period runs a whole period of the leg back from its first payment.
    const Period p(k);
    dates[0] = dates[1].Advance(-p.length(), p.units());
    // Stepping back from a month end can land short of one: three months before 30 June is 30
    // March, which is moved to 31 March.
    if (dates[1].IsEndOfMonth()) dates[0] = dates[0].EndOfMonth();
    const kez::DayCounter dc(dayCountCode);
    CashFlowStrip annuity;
    for (std::size_t i = 1; i < dates.size(); ++i) {
        // Accrual before settlement is cut off. With a first payment on 15 June, a quarterly start
        // on 15 March and settlement on 15 May, only the last month counts.
        const Date from = dates[i - 1] < settlement ? settlement : dates[i - 1];
        annuity.Add(DatedAmount(dates[i], dc.YearFraction(from, dates[i], dates[i], k)));
    }
    // The division restates the value as of settlement instead of the curve's reference date.
    return annuity.Price(curve, 0.0, nullptr) / curve.DiscountFactor(settlement);
}

} // namespace

double FixedRateBond::ParAssetSwapSpread(const YieldCurvePtr& curve, double marketDirty100, int floatFrequency,
                                         int dayCountCode) {
    if (!curve) KEZ_FAIL("the asset swap spread needs a curve");
    if (!std::isfinite(marketDirty100)) KEZ_FAIL("the asset swap spread needs a market price: ", marketDirty100);
    if (!(m_faceValue != 0.0 && std::isfinite(m_faceValue))) KEZ_FAIL("the bond's face is not a number");
    // The curve value is brought to 100 of face, the scale on which the market price is quoted,
    // which is why the face was checked for zero above.
    const double value100 = Price(curve) * 100.0 / m_faceValue;
    const double A =
        legAnnuity(*curve, m_calendar.get(), m_settlement, m_maturity, m_EndToEnd, floatFrequency, dayCountCode);
    // The negated test stops a NaN annuity as well as a zero or negative one before the division.
    if (!(A > 0.0)) KEZ_FAIL("the floating leg has no annuity: ", A);
    // Spreads the price gap over the floating leg's annuity. A value of 101.5 against a market
    // price of 100 with an annuity of 3 gives 0.005, a plain rate and not basis points.
    return (value100 - marketDirty100) / (100.0 * A);
}

double FixedRateBond::ASwapSpread(const YieldCurvePtr& curve, const YieldCurvePtr&, int fixedFrequency,
                                  int dayCountCode) {
    if (!curve) return 0.0;
    // The issue price stands for the bond's dirty market price.
    const double market = dirtyPriceFromYield(SimpleYield(m_issuePrice, true), true, 0, true);
    const double A =
        legAnnuity(*curve, m_calendar.get(), m_settlement, m_maturity, m_EndToEnd, fixedFrequency, dayCountCode);
    return (Price(curve) - market) / A * 10000.0;
}

// Modified duration in years from a closed form: minus the derivative of the price by yield,
// divided by the price. It has three parts: the later coupons, the redemption, and the running
// period.
double FixedRateBond::ClosedFormDuration(double y) {
    if (hasMatured()) return 0.0;
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    const std::vector<Date>& starts = m_calculationStartSchedule.Dates();
    const std::vector<Date>& ends = m_calculationEndSchedule.Dates();
    if (pay.size() < 2 || starts.empty() || ends.empty()) throw std::out_of_range("invalid vector subscript");
    // Price per unit of face, to match the coupon and redemption terms below, which are per unit
    // too.
    const double P = dirtyPriceFromYield(y, true, 0, true) / m_faceValue;
    const double f = periodsPerYear(m_frequency);
    const double c = m_coupon;
    // Whole periods after the current one: a settlement entry and three payments give 2.
    const double N = static_cast<double>(pay.size()) - 2.0;
    // The share of the current period still to run, by the bond's day counter.
    const double v = static_cast<double>(m_dayCounter.DayCount(m_settlement, ends.front())) /
                     static_cast<double>(m_dayCounter.DayCount(starts.front(), ends.front()));
    const double m = 1.0 + y / f;
    // (1 - m^-N) c / y^2 - m^(-N-1) c N / (f y) summed term by term: the sum of (j - 1) m^-j over
    // j = 2 .. N + 1, times c / f^2. The two quotients cancel as y goes to zero; the sum does not.
    double annuity = 0.0;
    double mj = 1.0 / (m * m);
    // With N = 2 and m = 1.02 the sum is 1 / 1.02^2 + 2 / 1.02^3, about 2.846. In the last period
    // N is 0 and the loop adds nothing.
    for (int j = 2; j <= static_cast<int>(N) + 1; ++j, mj /= m)
        annuity += (j - 1) * mj;
    // The final term is the wait until the next coupon. It discounts every flow alike, so the
    // price cancels out of it.
    return (annuity * c / (f * f) + std::pow(m, -N - 1.0) * N / f) * std::pow(m, -v) / P + v / (f + y);
}

double FixedRateBond::OAD(double yield, const YieldCurvePtr&, double, double, int) {
    return ClosedFormDuration(yield);
}

double FixedRateBond::OAD(double cleanPrice, double, double, int) {
    if (hasMatured()) return 0.0;
    // Accrued interest is added first because SimpleYield is given a dirty price here.
    return ClosedFormDuration(SimpleYield(cleanPrice + AccruedInterest(), true));
}

// ----------------------------------------------------------------------------------------------
// Credit measures

double FixedRateBond::DefaultProbability(const CreditCurvePtr& creditCurve) {
    // A settlement on or after maturity leaves no time in which to default, hence zero. The other
    // credit measures apply the same test.
    if (!creditCurve || m_settlement >= m_maturity) return 0.0;
    return creditCurve->DefaultProbability(m_settlement, m_maturity);
}

double FixedRateBond::ExpectedLoss(const CreditCurvePtr& creditCurve, double recoveryRate) {
    if (!creditCurve || m_settlement >= m_maturity) return 0.0;
    // With a recovery of 40%, a probability of 2% and a face of 100 the loss is 1.2. It is not
    // discounted.
    return (1.0 - recoveryRate) * DefaultProbability(creditCurve) * m_faceValue;
}

double FixedRateBond::JumpToDefault(const CreditCurvePtr& creditCurve, double recoveryRate) {
    if (!creditCurve || m_settlement >= m_maturity) return 0.0;
    // The yield is the par rate of the attached cash flow curve if there is one, else the yield
    // implied by the issue price.
    const double y = m_cashFlowCurve ? m_cashFlowCurve->ParRate(m_maturity) : SimpleYield(m_issuePrice, true);
    const double price = dirtyPriceFromYield(y, true, 0, true);
    const Date nextDay = m_settlement + 1;
    const double pd = m_maturity < nextDay ? DefaultProbability(creditCurve)
                                           : creditCurve->DefaultProbability(m_settlement, nextDay);
    // The loss is measured from the price, not the face, and turns negative when the price is
    // below the recovery. A price of 98 with 40% recovered on 100 and a one-day probability of
    // 0.0001 gives 0.0058.
    return (price - recoveryRate * m_faceValue) * pd;
}

// ----------------------------------------------------------------------------------------------
// Durations and sensitivities

double FixedRateBond::Duration(const YieldCurvePtr& curve) {
    if (!curve) return 0.0;
    // The curve's par rate to maturity stands in for the bond's yield.
    return DurationCHN(curve->ParRate(m_maturity));
}

double FixedRateBond::MDuration(const YieldCurvePtr& curve) {
    if (!curve) return 0.0;
    return MDurationCHN(curve->ParRate(m_maturity));
}

double FixedRateBond::EffectiveDuration(const YieldCurvePtr& curve, double bumpSize) {
    if (!curve || hasMatured()) return 0.0;
    // The bump is a divisor below, so zero or a non-finite number has to be refused.
    if (!std::isfinite(bumpSize) || bumpSize == 0.0)
        KEZ_FAIL("EffectiveDuration: the bump size ", bumpSize, " must be a finite non-zero number");
    const double p0 = Price(curve);
    // Tested before the sign check, because NaN also fails p0 > 0 and would otherwise return as a
    // duration of zero.
    if (std::isnan(p0)) KEZ_FAIL("EffectiveDuration: ", describe(), " prices to NaN on the curve");
    if (!(p0 > 0.0)) return 0.0;
    const double up = Price(curve->BumpCurve(bumpSize));
    const double down = Price(curve->BumpCurve(-bumpSize));
    // A central difference, so the error from convexity largely cancels. Prices of 101 and 99
    // around 100 with a bump of 0.01 give 1. A negative bump swaps both prices and the divisor's
    // sign, leaving the result unchanged.
    return (down - up) / (2.0 * bumpSize * p0);
}

double FixedRateBond::CS01(const boost::shared_ptr<BondSpreadCurve>& spreadCurve, double bumpSize) {
    if (!spreadCurve || hasMatured() || !spreadCurve->m_benchmarkCurve || !spreadCurve->m_bondCurve) return 0.0;
    BondCurve& bondCurve = *spreadCurve->m_bondCurve;
    const YieldCurve& benchmark = *spreadCurve->m_benchmarkCurve;
    const Date& reference = bondCurve.m_referenceDate;
    const std::vector<Period> labels = bondCurve.GetPillars().first;
    if (labels.empty()) return 0.0;
    if (!std::isfinite(bumpSize) || bumpSize == 0.0)
        KEZ_FAIL("CS01: the bump size ", bumpSize, " must be a finite non-zero number");
    // A bond without a calendar rolls the pillars on a default one.
    const Calendar calendar = m_calendar ? *m_calendar : Calendar();
    std::vector<double> up(labels.size()), down(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Date d = calendar.AddPeriod(reference, labels[i], Actual, false, false, "");
        // Each pillar's risky rate is the benchmark zero rate plus the bond spread. The spread is
        // in basis points, so 120 adds 0.012.
        const double z = benchmark.ZeroRate(d, kez::DayCounter(kez::DayCounter::NONE), true, Continuous) +
                         spreadCurve->zeroSpread(d) / 10000.0;
        up[i] = z + bumpSize;
        down[i] = z - bumpSize;
    }
    // Both curves are rebuilt from the same pillars and differ only in the sign of the bump, so
    // anything the rebuilding changes affects both prices alike.
    const double upPrice = Price(zeroCurveOn(reference, labels, up, Calendar()));
    const double downPrice = Price(zeroCurveOn(reference, labels, down, Calendar()));
    // Not divided by the price, unlike EffectiveDuration, so the result grows with the bond's
    // face.
    return (downPrice - upPrice) / (2.0 * bumpSize);
}

std::vector<double> FixedRateBond::KeyRateDuration(const YieldCurve& curve, const std::vector<Period>& keyTenors,
                                                   bool normalise) {
    if (hasMatured()) return {};
    if (keyTenors.size() < 6) KEZ_FAIL("Size of key tenors should greater than 5!");
    const Calendar calendar = m_calendar ? *m_calendar : Calendar();
    const std::size_t n = keyTenors.size();
    std::vector<Date> keyDates(n);
    std::vector<double> z(n);
    for (std::size_t j = 0; j < n; ++j) {
        // Key dates run from the bond's settlement, while the curves built on them start at the
        // given curve's own reference date.
        keyDates[j] = calendar.AddPeriod(m_settlement, keyTenors[j], Actual, false, false, "");
        z[j] = curve.ZeroRate(keyDates[j], kez::DayCounter(kez::DayCounter::NONE), true, Continuous);
    }
    // The measure is defined on the CHN form of the bond under ActActXTR, whatever this bond's own
    // day counter is.
    FixedRateBond bond(m_settlement, m_maturity, m_frequency, m_coupon, m_couponType, m_valueDate, m_issuePrice,
                       kez::DayCounter(kez::DayCounter::ActActXTR));
    const Date& reference = curve.m_referenceDate;
    // The base price comes from the curve rebuilt on the key dates, not from the given curve, so
    // that base and bumped prices share their nodes.
    const double p0 = bond.Price(zeroCurveOn(reference, keyDates, z));
    std::vector<double> krd(n);
    double sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const double base = z[j];
        z[j] = base + kKeyRateBump;
        const double up = bond.Price(zeroCurveOn(reference, keyDates, z));
        z[j] = base - kKeyRateBump;
        const double down = bond.Price(zeroCurveOn(reference, keyDates, z));
        // The node is restored before the next one is bumped, so each entry reflects one key rate
        // alone.
        z[j] = base;
        krd[j] = (down - up) / (2.0 * p0 * kKeyRateBump);
        sum += krd[j];
    }
    if (!normalise) return krd;
    double md = 0.0;
    if (!(bond.m_settlement > bond.m_maturity)) {
        double y = 0.0;
        if (bond.m_settlement < bond.m_maturity) {
            // objectiveCHN works on the bond alone, so the target price has to be stored before
            // the solve. It is priced on the given curve, not the rebuilt one.
            bond.m_dirtyPriceForNewton = bond.Price(curve);
            y = BondNewtonSolver(bond, &FixedRateBond::objectiveCHN, kSolveTolerance)
                    .Solve(bond.m_coupon, 0.0, bond.yieldFloorCHN());
        }
        // Turns the duration into a modified one: a yield of 4% at two payments a year divides by
        // 1.02.
        const double divisor = m_frequency == Once ? 1.0 + y : 1.0 + y / static_cast<double>(m_frequency);
        md = bond.DurationCHN(y) / divisor;
    }
    // Rescales the entries so that they add up to the modified duration while keeping their
    // proportions. Entries of 1 and 3 with a duration of 4.2 become 1.05 and 3.15.
    for (double& k : krd)
        k = md * k / sum;
    return krd;
}

std::vector<double> FixedRateBond::FrtbGirrDeltas(const YieldCurve& curve, double scale) {
    if (hasMatured()) return {};
    const std::vector<double>& years = girrYears();
    const std::vector<Period>& tenors = girrTenors();
    if (years.size() != tenors.size()) KEZ_FAIL("Girr Delta Size should be same!");
    std::vector<double> z(years.size());
    for (std::size_t i = 0; i < years.size(); ++i)
        z[i] = curve.InterpolatedValue(years[i]);
    const Calendar calendar = m_calendar ? *m_calendar : Calendar();
    const Date& reference = curve.m_referenceDate;
    // The base value is priced on the curve rebuilt from the vertices. Pricing it on the given
    // curve would mix the rebuilding difference into every delta.
    const double v0 = Price(zeroCurveOn(reference, tenors, z, calendar)) * scale;
    std::vector<double> deltas(years.size());
    for (std::size_t i = 0; i < years.size(); ++i) {
        const double base = z[i];
        z[i] = base + kGirrDeltaBump;
        // A one-sided difference per unit of rate: a fall from 100 to 99.95 gives -500.
        deltas[i] = (Price(zeroCurveOn(reference, tenors, z, calendar)) * scale - v0) / kGirrDeltaBump;
        z[i] = base;
    }
    return deltas;
}

double FixedRateBond::FrtbGirrCurvature(const YieldCurve& curve, bool up, double scale) {
    if (hasMatured()) return 0.0;
    // Sets the direction of the shift and, in the last line, the sign of the first-order
    // correction.
    const double h = up ? 1.0 : -1.0;
    const std::vector<double>& years = girrYears();
    const std::vector<Period>& tenors = girrTenors();
    if (tenors.size() != 10 || years.size() != tenors.size()) KEZ_FAIL("Girr Delta Size should be same!");
    std::vector<double> z(years.size());
    for (std::size_t i = 0; i < years.size(); ++i)
        z[i] = curve.InterpolatedValue(years[i]);
    const Calendar calendar = m_calendar ? *m_calendar : Calendar();
    const Date& reference = curve.m_referenceDate;
    const double v0 = Price(zeroCurveOn(reference, tenors, z, calendar)) * scale;
    // The same additive shift on every rate that the delta correction below assumes, so that the
    // first-order terms cancel and what remains is the curvature.
    for (double& r : z)
        r += h * kGirrCurvatureShift;
    const double vb = Price(zeroCurveOn(reference, tenors, z, calendar)) * scale;
    double correction = 0.0;
    // FrtbGirrDeltas reads its rates from the curve again, so the shift already applied to z does
    // not reach it. The same scale must be passed, or the correction would not match the two
    // values.
    for (double d : FrtbGirrDeltas(curve, scale))
        correction += kGirrCurvatureShift * d;
    // For an upward shift from 100 to 93 with deltas adding up to -450, the correction is -7.65
    // and the curvature 0.65.
    return vb - v0 - h * correction;
}

} // namespace kez
