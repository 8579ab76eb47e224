/*
 * Values a fixed-rate bond with embedded options by building a BDT tree from a curve, volatilities
 * and an optional spread curve, and measures its risk. The constructors turn yield strikes into
 * prices per 100 of face and store a tree on a copy of the benchmark curve. Price on a given curve
 * builds a fresh tree, while the OAS, OAD and Tree measures run on the stored one. Tree figures
 * are per 100, so values are rescaled to the bond's face on the way out.
 */
#include "kez/bonds/CallableBond.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/rateoptions/BDTTree.hpp"

namespace kez {

namespace {

// The tree's zero-yield volatility at time t from its pillars: sigma^2 t^2 linear in t^2 between
// them, the first before the first and the last beyond the last. A pillar added on this line
// leaves the tree's volatilities as they were.
double zeroVolatilityAt(double t, const std::vector<double>& times, const std::vector<double>& vols) {
    // Both vectors must be non-empty, with positive ascending times. The loop then sees only a t
    // above the first pillar, so its division by t never meets zero.
    if (t <= times.front()) return vols.front();
    for (std::size_t p = 1; p < times.size(); ++p) {
        if (t > times[p]) continue;
        const double t0 = times[p - 1], tp = times[p];
        // With pillars of 20% at 1 year and 25% at 2 years, w0 = 0.04 and wp = 0.25; at t = 1.5
        // the line gives 0.04 + 1.25 * 0.21 / 3 = 0.1275, and its root over 1.5 is about 23.8%.
        const double w0 = vols[p - 1] * vols[p - 1] * t0 * t0, wp = vols[p] * vols[p] * tp * tp;
        return std::sqrt(w0 + (t * t - t0 * t0) * (wp - w0) / (tp * tp - t0 * t0)) / t;
    }
    return vols.back();
}

} // namespace

// Passes a null spread curve, so buildTree leaves the benchmark's rates unspread.
CallableBond::CallableBond(const Date& valuationDate, const FixedRateBond& underlyingBond, int optionType,
                           const std::vector<Date>& exerciseDates, const std::vector<double>& strikes,
                           int strikeType, const YieldCurve& benchmarkCurve, const std::vector<Date>& volDates,
                           const std::vector<double>& irVols)
    : CallableBond(valuationDate, underlyingBond, optionType, exerciseDates, strikes, strikeType, benchmarkCurve,
                   volDates, irVols, boost::shared_ptr<BondSpreadCurve>()) {}

CallableBond::CallableBond(const Date& valuationDate, const FixedRateBond& underlyingBond, int optionType,
                           const std::vector<Date>& exerciseDates, const std::vector<double>& strikes,
                           int strikeType, const YieldCurve& benchmarkCurve, const std::vector<Date>& volDates,
                           const std::vector<double>& irVols,
                           const boost::shared_ptr<BondSpreadCurve>& bondSpreadCurve)
    : m_optionType(optionType), m_exerciseDates(exerciseDates), m_strikeType(strikeType),
      m_benchmarkCurve(benchmarkCurve.Clone()), m_volDates(volDates), m_irVols(irVols),
      m_bondSpreadCurve(bondSpreadCurve), m_valuationDate(valuationDate) {
    if (m_exerciseDates.size() != strikes.size() || m_exerciseDates.empty())
        KEZ_FAIL("Exercise Dates/Strikes size not equal or is null!");
    if (m_irVols.size() != m_volDates.size() || m_irVols.empty())
        KEZ_FAIL("volDates/irVols size not equal or is null!");
    // Strikes given as yields are checked before they are turned into prices, so that the
    // refusal names the strike rather than the price conversion.
    for (std::size_t k = 0; k < strikes.size(); ++k)
        if (!std::isfinite(strikes[k]))
            KEZ_FAIL("CallableBond strike ", k, " (exercise date ", m_exerciseDates[k].ToISOString(),
                     ") is not a number: ", strikes[k]);
    if (strikeType == 1) {
        // The tree values per 100 of face, as the strikes given as prices are.
        FixedRateBond pricing(underlyingBond);
        // The bond prices in its own face: with a face of 1000, a dirty price of 1020 becomes 102.
        // A face of zero or less leaves the price unscaled.
        const double per100 = underlyingBond.m_faceValue > 0.0 ? 100.0 / underlyingBond.m_faceValue : 1.0;
        for (double x : strikes) {
            // A magnitude above 1 is read as percent, so 3.5 becomes 0.035, while 0.035 and
            // exactly 1 are taken as they stand.
            const double y = std::fabs(x) > 1.0 ? x / 100.0 : x;
            m_strikes.push_back(pricing.dirtyPriceFromYield(y, true, 0, true) * per100);
        }
    } else {
        m_strikes = strikes;
    }
    // Runs over the converted strikes, because a finite yield may still give a price that is not
    // finite. An exercise date equal to the valuation date passes.
    for (std::size_t k = 0; k < m_strikes.size(); ++k) {
        if (!std::isfinite(m_strikes[k]))
            KEZ_FAIL("CallableBond strike ", k, " (exercise date ", m_exerciseDates[k].ToISOString(),
                     ") is not a number: ", m_strikes[k]);
        if (m_exerciseDates[k] < valuationDate)
            KEZ_FAIL("CallableBond exercise date ", m_exerciseDates[k].ToISOString(), " is before the valuation date ",
                     valuationDate.ToISOString());
    }
    for (std::size_t k = 0; k < m_irVols.size(); ++k)
        if (!std::isfinite(m_irVols[k]) || m_irVols[k] < 0.0)
            KEZ_FAIL("CallableBond volatility ", k, " (", m_volDates[k].ToISOString(), ") must be a number >= 0: ",
                     m_irVols[k]);
    m_underlyingBond = boost::make_shared<FixedRateBond>(underlyingBond);
    initializeBDTTree();
}

// The benchmark curve is cloned; the bond, spread curve and tree are shared by pointer, so
// rebuilding the tree in one copy leaves the others on the old one. Virtual bases are constructed
// by the most derived class, and left out of this list they would be default-constructed.
CallableBond::CallableBond(const CallableBond& other)
    : ObjectInterface(other), PriceableObject(other), Bond(other), CalibrationInstrument(other), m_underlyingBond(other.m_underlyingBond),
      m_optionType(other.m_optionType), m_exerciseDates(other.m_exerciseDates), m_strikes(other.m_strikes),
      m_strikeType(other.m_strikeType),
      m_benchmarkCurve(other.m_benchmarkCurve ? other.m_benchmarkCurve->Clone() : YieldCurvePtr()),
      m_volDates(other.m_volDates), m_irVols(other.m_irVols), m_bondSpreadCurve(other.m_bondSpreadCurve),
      m_tree(other.m_tree), m_zeroRateSpread(other.m_zeroRateSpread), m_valuationDate(other.m_valuationDate),
      m_latticePoints(other.m_latticePoints) {}

CallableBond::~CallableBond() = default;

// Builds from the current member values, so it has to run again before the stored tree follows a
// change to them. If buildTree throws, m_tree keeps the previous tree.
void CallableBond::initializeBDTTree() {
    if (!m_underlyingBond) KEZ_FAIL("CallableBond requires valid underlying bond");
    if (m_volDates.size() != m_irVols.size() || m_volDates.empty())
        KEZ_FAIL("CallableBond requires non-empty vol term structure");
    // buildTree drops dates on or before the valuation date, and with none left the volatility
    // interpolation would read the front of an empty vector.
    if (std::none_of(m_volDates.begin(), m_volDates.end(), [this](const Date& d) { return d > m_valuationDate; }))
        KEZ_FAIL("CallableBond volDates must contain at least one date after valuationDate");
    m_tree = buildTree(*m_benchmarkCurve);
}

// Makes a new tree without touching m_tree. The volatilities are filtered, sorted and stripped of
// duplicates, payment dates join them as pillars, and each pillar gets a zero yield and a
// volatility.
boost::shared_ptr<BDTTree> CallableBond::buildTree(const YieldCurve& curve) const {
    std::vector<std::pair<Date, double>> pairs;
    for (std::size_t k = 0; k < m_volDates.size() && k < m_irVols.size(); ++k)
        if (m_volDates[k] > m_valuationDate) pairs.emplace_back(m_volDates[k], m_irVols[k]);
    // Stable, so that of two volatilities given for one date the later given wins.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const std::pair<Date, double>& a, const std::pair<Date, double>& b) { return a.first < b.first; });
    std::vector<Date> volDates;
    std::vector<double> volTimes, volValues;
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    for (const auto& p : pairs) {
        // Two pillars at one time would make the interpolation divide by tp * tp - t0 * t0 = 0, so
        // a repeated date overwrites the value: 20% then 22% for the same day leaves 22%.
        if (!volDates.empty() && volDates.back() == p.first) {
            volValues.back() = p.second;
        } else {
            volDates.push_back(p.first);
            volTimes.push_back(act365.YearFraction(m_valuationDate, p.first));
            volValues.push_back(p.second);
        }
    }
    // The tree interpolates its yields between pillars on its own rule; pillars on the payment
    // dates as well as the volatility dates let it discount every flow as the curve does.
    FixedRateBond& bond = *m_underlyingBond;
    std::vector<Date> dates = volDates;
    const Schedule payments = bond.PaymentSchedule();
    for (const Date& d : payments.Dates())
        if (d > m_valuationDate && d <= bond.MaturityDate()) dates.push_back(d);
    std::sort(dates.begin(), dates.end());
    // std::unique removes adjacent equals only, hence the sort before it. A payment date that is
    // also a volatility date must end up as one pillar.
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());

    std::vector<double> rates, vols;
    // The yield y of a pillar solves (1 + y/2)^(2t) = 1 / discount factor. A log discount of -0.06
    // at t = 2 gives 2 * (e^0.015 - 1), about 3.02%. The dates all lie after the valuation date,
    // which keeps the division by t defined.
    for (const Date& d : dates) {
        const double t = act365.YearFraction(m_valuationDate, d);
        // The spread adds to the curve's continuous rate in the curve's own day count.
        double logDiscount = std::log(curve.DiscountFactor(m_valuationDate, d));
        if (m_bondSpreadCurve) {
            try {
                // Spreads are quoted in basis points: 50 becomes 0.005, and over two years it
                // lowers the log discount by 0.01.
                const double spread = m_bondSpreadCurve->zeroSpread(d) / 10000.0;
                logDiscount -= spread * curve.m_dayCounter.YearFraction(m_valuationDate, d);
            } catch (...) {
                // A spread curve that cannot answer at this date leaves the benchmark rate.
            }
        }
        // The tree reads semiannual zero yields on its own time axis.
        rates.push_back(2.0 * std::expm1(-logDiscount / (2.0 * t)));
        vols.push_back(zeroVolatilityAt(t, volTimes, volValues));
    }
    const BDTData data(dates, rates, vols, 0, 1);
    // The strikes and the 100.0 are per 100, whatever the bond's own face. m_zeroRateSpread and
    // m_latticePoints are read here, so changing them affects only trees built later.
    return boost::make_shared<BDTTree>(bond.m_coupon, static_cast<int>(bond.CouponFrequency()), m_valuationDate,
                                       bond.MaturityDate(), m_optionType, false, 100.0, m_strikes, m_exerciseDates,
                                       data, rates.front(), vols.front(), 0.0, 1.0, m_zeroRateSpread, m_latticePoints,
                                       act365, std::vector<bool>{true});
}

// The tree values per 100 of face, as its strikes and every price its spreads and durations are
// solved at (the adapter's are per 100); the bond's value is in its face, as a fixed-rate bond's.
namespace {
// Converts a price per 100 to one in the bond's face: 10 for a face of 1000. Without a bond or a
// positive face it is 1, which keeps divisions by it defined.
double faceOver100(const boost::shared_ptr<FixedRateBond>& bond) {
    return bond && bond->m_faceValue > 0.0 ? bond->m_faceValue / 100.0 : 1.0;
}
} // namespace

double CallableBond::storedPrice() const { return m_tree ? m_tree->Price() * faceOver100(m_underlyingBond) : 0.0; }

// Works on a copy, so that whatever the pricing leaves in its bond does not reach the shared one.
// The bond pointer is not tested here; OAS and OAD test it first.
double CallableBond::priceFromYield(double yield) const {
    FixedRateBond pricing(*m_underlyingBond);
    return pricing.dirtyPriceFromYield(yield, true, 0, true) / faceOver100(m_underlyingBond);
}

double CallableBond::Price(const YieldCurvePtr& curve) {
    if (!curve || !m_underlyingBond || m_volDates.empty() || m_irVols.empty()) return storedPrice();
    // The members are public and may have changed since construction, so the condition of
    // initializeBDTTree is tested again before buildTree relies on it.
    if (std::none_of(m_volDates.begin(), m_volDates.end(), [this](const Date& d) { return d > m_valuationDate; }))
        return storedPrice();
    // A tree that fails on this curve must not answer the benchmark's price: scenario and bumped
    // prices would equal the base one.
    return buildTree(*curve)->Price() * faceOver100(m_underlyingBond);
}

// Prices on the given curve but measures on the stored tree: the fresh price, brought back to per
// 100, is the level at which the stored tree's duration is taken.
double CallableBond::Duration(const YieldCurvePtr& curve) {
    if (!m_tree) return 0.0;
    return m_tree->Duration(Price(curve) / faceOver100(m_underlyingBond), 1e-4, 1e-6, 100);
}

// A central difference over three separately built trees. With p0 = 100, a bump of 0.001 and
// prices of 100.6 down and 99.4 up, it gives 1.2 / 0.2 = 6. bumpSize must not be zero.
double CallableBond::EffectiveDuration(const YieldCurvePtr& curve, double bumpSize) {
    if (!curve) return 0.0;
    const double p0 = Price(curve);
    // Written as a negation so that a NaN price also returns 0.
    if (!(p0 > 0.0)) return 0.0;
    const double up = Price(boost::make_shared<YieldCurve>(curve->BumpCurve(bumpSize)));
    const double down = Price(boost::make_shared<YieldCurve>(curve->BumpCurve(-bumpSize)));
    return (down - up) / (2.0 * bumpSize * p0);
}

// The curve argument is not used: the spread is solved on the stored tree, at the dirty price per
// 100 that the yield gives.
double CallableBond::OAS(double yield, const YieldCurvePtr&, double tolerance, int maxIterations) {
    if (!m_tree || !m_underlyingBond) return 0.0;
    return m_tree->OptionAdjustSpread(priceFromYield(yield), tolerance, maxIterations);
}

// The price is per 100 of face and goes to the tree unscaled, unlike that of SimpleYield, which is
// in the bond's face.
double CallableBond::OAS(double price, double tolerance, int maxIterations) {
    if (!m_tree) return 0.0;
    return m_tree->OptionAdjustSpread(price, tolerance, maxIterations);
}

double CallableBond::OAD(double yield, const YieldCurvePtr&, double bump, double tolerance, int maxIterations) {
    if (!m_tree || !m_underlyingBond) return 0.0;
    return m_tree->Duration(priceFromYield(yield), bump, tolerance, maxIterations);
}

double CallableBond::OAD(double price, double bump, double tolerance, int maxIterations) {
    if (!m_tree) return 0.0;
    return m_tree->Duration(price, bump, tolerance, maxIterations);
}

double CallableBond::TreeConvexity(double price, double bump) { return m_tree ? m_tree->Convexity(price, bump) : 0.0; }

// The tree takes the bump before the notional, the reverse of this signature; both are doubles, so
// the compiler would not notice a swap.
double CallableBond::TreeDV01(double price, double notional, double bump) {
    return m_tree ? m_tree->DV01(price, bump, notional, 1e-6, 100) : 0.0;
}

double CallableBond::TreeDuration(double price, double bump, double tolerance) {
    return m_tree ? m_tree->Duration(price, bump, tolerance, 100) : 0.0;
}

double CallableBond::TreeOAS(double price, double tolerance, int iterations) {
    return m_tree ? m_tree->OptionAdjustSpread(price, tolerance, iterations) : 0.0;
}

// The fixed-rate part answers the rest.
double CallableBond::AccruedInterest() { return m_underlyingBond ? m_underlyingBond->AccruedInterest() : 0.0; }
Date CallableBond::NextCouponDate(int index) {
    return m_underlyingBond ? m_underlyingBond->NextCouponDate(index) : Date();
}
Date CallableBond::PreviousCouponDate() { return m_underlyingBond ? m_underlyingBond->PreviousCouponDate() : Date(); }
Frequency CallableBond::CouponFrequency() {
    return m_underlyingBond ? m_underlyingBond->CouponFrequency() : NoFrequency;
}
double CallableBond::forwardDirtyPriceFromYield(double yield, const Date& forwardDate, double rate,
                                                const kez::DayCounter& dayCounter, bool closedForm) {
    return m_underlyingBond
               ? m_underlyingBond->forwardDirtyPriceFromYield(yield, forwardDate, rate, dayCounter, closedForm)
               : 0.0;
}
double CallableBond::forwardDirtyPriceFromDirtyPrice(double dirtyPrice, const Date& forwardDate, double rate,
                                                     const kez::DayCounter& dayCounter, const Date& startDate) {
    return m_underlyingBond ? m_underlyingBond->forwardDirtyPriceFromDirtyPrice(dirtyPrice, forwardDate, rate,
                                                                                dayCounter, startDate)
                            : 0.0;
}
double CallableBond::SimpleYield(double price, bool solve) {
    if (!m_underlyingBond) return 0.0;
    // The yield of a price in the bond's face is that of its price per 100: solved per 100, so that
    // the solve's tolerance means the same at any face.
    const double k = faceOver100(m_underlyingBond);
    if (k == 1.0) return m_underlyingBond->SimpleYield(price, solve);
    FixedRateBond per100(*m_underlyingBond);
    // Only the copy changes its face. For a face of 1000, a price of 1020 is solved as 102 on a
    // face of 100.
    per100.SetFaceValue(100.0);
    return per100.SimpleYield(price / k, solve);
}
// The caller owns the returned object, which still shares its tree, bond and spread curve with
// this one.
CallableBond* CallableBond::clone() const { return new CallableBond(*this); }
// Only stores the value. Trees built afterwards pick it up; the stored tree keeps the old spread
// until initializeBDTTree runs again.
void CallableBond::ZeroRateSpread(double spread) { m_zeroRateSpread = spread; }
Schedule CallableBond::PaymentSchedule() { return m_underlyingBond ? m_underlyingBond->PaymentSchedule() : Schedule(); }
double CallableBond::MDuration(const YieldCurvePtr& curve) {
    return m_underlyingBond ? m_underlyingBond->MDuration(curve) : 0.0;
}
Date CallableBond::MaturityDate() { return m_underlyingBond ? m_underlyingBond->MaturityDate() : Date(); }
Date CallableBond::SettlementDate() { return m_underlyingBond ? m_underlyingBond->SettlementDate() : Date(); }
double CallableBond::FaceValue() { return m_underlyingBond ? m_underlyingBond->FaceValue() : 0.0; }
std::string CallableBond::Currency() { return "CNY"; }
double CallableBond::DirtyPrice(double yield) { return m_underlyingBond ? m_underlyingBond->DirtyPrice(yield) : 0.0; }
double CallableBond::CleanPrice(double yield) { return m_underlyingBond ? m_underlyingBond->CleanPrice(yield) : 0.0; }
double CallableBond::Yield(double dirtyPrice) { return m_underlyingBond ? m_underlyingBond->Yield(dirtyPrice) : 0.0; }
double CallableBond::DiscountedPV(const YieldCurvePtr& curve) { return Price(curve); }
// The spread of the bond without its options; OAS is the measure that runs on the tree.
double CallableBond::ZSpread(double yield, const YieldCurvePtr& curve) {
    return m_underlyingBond ? m_underlyingBond->ZSpread(yield, curve) : 0.0;
}
double CallableBond::GSpread(double yield, const YieldCurvePtr& curve) {
    return m_underlyingBond ? m_underlyingBond->GSpread(yield, curve) : 0.0;
}
double CallableBond::ISpread(double yield, const YieldCurvePtr& swapCurve) {
    return m_underlyingBond ? m_underlyingBond->ISpread(yield, swapCurve) : 0.0;
}
double CallableBond::CS01(const YieldCurvePtr& spreadCurve, double bumpSize) {
    return m_underlyingBond ? m_underlyingBond->CS01(spreadCurve, bumpSize) : 0.0;
}
double CallableBond::ASwapSpread(const YieldCurvePtr& curve, const YieldCurvePtr& secondCurve, int fixedFrequency,
                                 int dayCountCode) {
    return m_underlyingBond ? m_underlyingBond->ASwapSpread(curve, secondCurve, fixedFrequency, dayCountCode) : 0.0;
}

} // namespace kez
