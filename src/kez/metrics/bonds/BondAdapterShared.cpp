// Computations the bond adapter's metric methods share: price and yield steps, spreads with their
// fallback, re-anchored bonds, curve prices, date steps and the value change since opening.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/AmortizingBond.hpp"
#include "kez/bonds/Bond.hpp"
#include "kez/bonds/CallableBond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

bool bondSharedFinite(double x) { return std::isfinite(x); }

// A yield as the bond routines take it: a quote above 1 is a percentage.
double bondSharedAsRate(double y) { return y > 1.0 ? y / 100.0 : y; }

} // namespace

BondAdapter::ZSpreadResult BondAdapter::computeZSpreadWithFallback(Bond* bond, double yield,
                                                                   const boost::shared_ptr<YieldCurve>& curve) {
    ZSpreadResult r;
    if (bond == nullptr || !curve || !(yield > 0.0)) {
        r.label = "Z Spread (unavailable)";
        return r;
    }
    try {
        const double z = bond->ZSpread(yield, curve);
        if (bondSharedFinite(z)) {
            r.value = z;
            return r;
        }
    } catch (...) {
        // The G spread stands in for a Z spread that does not solve; the record keeps the reason.
        r.failure = "; Z spread: " + currentExceptionText();
    }
    try {
        const double g = bond->GSpread(yield, curve);
        if (bondSharedFinite(g)) {
            r.value = g;
            r.used_fallback = true;
            r.label = "Z Spread (fallback to GSpread; ZSpread calibration failed)";
            return r;
        }
    } catch (...) {
        r.failure += "; G spread: " + currentExceptionText();
    }
    r.value = 0.0;
    r.label = "Z Spread (unavailable)";
    return r;
}

double BondAdapter::toPer100(double amount) const {
    const double n = getNotional();
    return n > 0.0 ? amount / n * 100.0 : amount;
}

double BondAdapter::toAmount(double price100) const {
    const double n = getNotional();
    return n > 0.0 ? n * price100 / 100.0 : price100;
}

// The bond's own year fraction, so that a day count that needs a reference period (Act/Act ICMA)
// counts in the bond's coupon periods.
double BondAdapter::yearsToMaturity(const FixedRateBond& bond) {
    return bond.yearsBetween(bond.m_settlement, bond.m_maturity);
}

Date BondAdapter::rollForwardOneMonth(const YieldCurve* curve) {
    if (curve == nullptr || curve->m_referenceDate.IsNull()) return Date();
    return curve->m_referenceDate.Advance(1, Months);
}

int BondAdapter::holdingDays(const std::string& start, const std::string& end, const Date& fallbackStart) {
    long d = 0;
    // A date text that does not parse (the date's bare text) leaves d as it was.
    if (!start.empty() && !end.empty()) {
        try {
            d = static_cast<long>(Date(end) - Date(start));
        } catch (const char*) {
            // Not a date: d stays as it was (see above).
        }
    }
    if (d <= 0 && !fallbackStart.IsNull() && !end.empty()) {
        try {
            d = static_cast<long>(Date(end) - fallbackStart);
        } catch (const char*) {
            // Not a date: d stays as it was, and the holding is one day.
        }
    }
    return d > 0 ? static_cast<int>(d) : 1;
}

bool BondAdapter::priceFromYieldStep(Bond& work, double yield, SettledPrice& out) const {
    auto* frb = dynamic_cast<FixedRateBond*>(&work);
    if (frb == nullptr) return false;
    const double dirty = frb->dirtyPriceFromYieldCHN(yield, true, 0, true);
    if (!bondSharedFinite(dirty)) return false;
    const double clean = frb->CleanPriceFromYieldCHN(yield, true, 0);
    out.dirty_amount = dirty;
    out.yield = yield;
    out.yield_known = true;
    out.dirty100 = toPer100(dirty);
    out.clean100 = toPer100(clean);
    return true;
}

bool BondAdapter::priceAndYieldFromCurve(Bond& work, const boost::shared_ptr<YieldCurve>& curve,
                                         SettledPrice& out) const {
    if (!curve) return false;
    double p = work.Price(curve);
    if (!bondSharedFinite(p) || std::fabs(p) <= 1e-10) p = calculatePriceWithCurve(curve.get());
    if (!bondSharedFinite(p) || std::fabs(p) <= 1e-10) return false;
    out.dirty_amount = p;
    out.dirty100 = toPer100(p);
    if (auto* frb = dynamic_cast<FixedRateBond*>(&work)) {
        // A curve price that no CHN yield reproduces (a bond whose day count leaves no day to its
        // maturity prices its last flow alike at every yield) settles the price without a yield:
        // the clean price is the dirty less the accrued, and no YIELD record is made.
        double y = std::numeric_limits<double>::quiet_NaN();
        try {
            y = frb->YieldFromDirtyPriceCHN(out.dirty100, true);
        } catch (const std::exception&) {
            // No yield reproduces the price: y stays NaN and no YIELD record is made (see above).
        }
        out.yield = y;
        out.clean100 = bondSharedFinite(y) ? toPer100(frb->CleanPriceFromYieldCHN(y, true, 0))
                                           : toPer100(p - frb->AccruedInterestCHN());
    } else {
        out.yield = work.SimpleYield(p, true);
        out.clean100 = toPer100(p - work.AccruedInterest());
    }
    out.yield_known = bondSharedFinite(out.yield);
    if (!out.yield_known) out.yield = 0.0;
    return true;
}

BondAdapter::ValueChangeSinceOpening
BondAdapter::computeValueChangeSinceOpening(FixedRateBond* frb, Bond* bond, const boost::shared_ptr<YieldCurve>& curve,
                                            double N, double y0, double p0, const std::string& tradeDate) {
    ValueChangeSinceOpening r;
    if (frb == nullptr || bond == nullptr || !(N > 0.0)) return r;
    const double y0r = bondSharedAsRate(y0);
    const bool hasOpeningYield = std::fabs(y0) > 1e-18;
    // A failure of the bond or curve below propagates: a value change built on a step that did not
    // run would read as a measured one. A trade date that does not read (the date's bare text) only
    // leaves out the steps that re-anchor the bond at it.
    std::optional<Date> trade;
    if (!tradeDate.empty()) {
        try {
            trade = Date(tradeDate);
        } catch (const char*) {
            // Not a date: the steps that re-anchor the bond at the trade date are left out (see above).
        }
    }
    double c = 0.0;
    if (curve) {
        const double p = bond->Price(curve);
        if (bondSharedFinite(p) && std::fabs(p) > 1e-10) {
            const double y = frb->YieldFromDirtyPriceCHN(p / N * 100.0, true);
            c = frb->CleanPriceFromYieldCHN(y, true, 0) / N * 100.0;
        }
    }
    if (curve && !(c > 0.0)) {
        const double r0 = bondSharedAsRate(curve->ParRate(bond->MaturityDate()));
        c = frb->CleanPriceFromYieldCHN(r0, true, 0) / N * 100.0;
    }
    double o = 0.0;
    if (p0 > 0.0) {
        o = p0 < 200.0 ? p0 : p0 / N * 100.0;
    } else if (hasOpeningYield && trade) {
        const boost::shared_ptr<FixedRateBond> b = reanchorBondAtDate(frb, *trade, 100.0);
        if (!b) throw std::runtime_error("reanchorBondAtDate returned null");
        o = b->CleanPriceFromYieldCHN(y0r, true, 0) / N * 100.0;
    }
    if (!(o > 0.0) && hasOpeningYield) o = frb->CleanPriceFromYieldCHN(y0r, true, 0) / N * 100.0;
    if (!(o > 0.0) && c > 0.0) o = c;
    r.opening_value = o > 0.0 ? o * N / 100.0 : 0.0;
    if ((!(p0 > 0.0) || !(o > 0.0)) && trade && hasOpeningYield) {
        const boost::shared_ptr<FixedRateBond> b = reanchorBondAtDate(frb, *trade, 100.0);
        if (!b) throw std::runtime_error("reanchorBondAtDate returned null");
        const double t = b->CleanPriceFromYieldCHN(y0r, true, 0);
        if (bondSharedFinite(t) && t > 0.0) r.opening_value = t * N / 100.0;
    }
    r.current_value = c > 0.0 ? c * N / 100.0 : 0.0;
    r.change = r.current_value - r.opening_value;
    return r;
}

// ---------------------------------------------------------------- bonds and curves

boost::shared_ptr<FixedRateBond> reanchorBondAtDate(const FixedRateBond* bond, const Date& settlement, double face) {
    if (bond == nullptr) return boost::shared_ptr<FixedRateBond>();
    if (const auto* amortizing = dynamic_cast<const AmortizingBond*>(bond))
        return boost::make_shared<AmortizingBond>(amortizing->ToAmortizingBond(settlement, face));
    return boost::make_shared<FixedRateBond>(bond->ToFixedRateBond(settlement));
}

boost::shared_ptr<FixedRateBond> reanchorBondAtDate(const boost::shared_ptr<FixedRateBond>& bond,
                                                    const Date& settlement, double face) {
    return reanchorBondAtDate(bond.get(), settlement, face);
}

double fixedRateCurvePrice(FixedRateBond* bond, const YieldCurve& curve) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (bond == nullptr) return nan;
    // A failure of the bond or the curve propagates: the caller reports it, never a price of 0.
    const double p = bond->Price(curve);
    if (std::isfinite(p) && std::fabs(p) > 1e-10) return p;
    const Date m = bond->MaturityDate();
    const Date t = bond->SettlementDate();
    if (m.IsNull() || t > m) return nan;
    const double r = curve.ParRate(m);
    double d = bond->dirtyPriceFromYieldCHN(r, true, 0, true);
    if (!(std::fabs(d) > 1e-10)) d = bond->DirtyPrice(r);
    if (std::isfinite(d) && std::fabs(d) > 1e-10) return d;
    return nan;
}

bool BondAdapter::discountedFlowsOnCurve(const Date& curveReference, DiscountedFlows& flows) const {
    const auto* frb = dynamic_cast<const FixedRateBond*>(bond_.get());
    return frb != nullptr && frb->PlainDiscountedFlows(curveReference, flows);
}

double BondAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!bond_ || curve == nullptr) return nan;
    // Many threads price one adapter at once (the VaR workers): nothing here may write the bond.
    // Pricing a fixed-rate bond on a curve only reads it, except that an indexed bond with its
    // report switched on records its fixings; that one is priced on a private copy.
    if (auto* frb = dynamic_cast<FixedRateBond*>(bond_.get())) {
        if (frb->m_indexationToObjectReport && !frb->m_indexations.empty()) {
            std::unique_ptr<FixedRateBond> copy(frb->clone());
            return fixedRateCurvePrice(copy.get(), *curve);
        }
        return fixedRateCurvePrice(frb, *curve);
    }
    // Other kinds take the curve as a shared pointer; the caller keeps ownership.
    const boost::shared_ptr<YieldCurve> held(curve, [](YieldCurve*) {});
    {
        const double p = bond_->Price(held);
        if (std::isfinite(p) && std::fabs(p) > 1e-10) return p;
    }
    if (auto* callable = dynamic_cast<CallableBond*>(bond_.get())) {
        if (callable->m_underlyingBond) {
            const double p = fixedRateCurvePrice(callable->m_underlyingBond.get(), *curve);
            if (std::isfinite(p)) return p;
        }
    }
    return nan;
}

} // namespace metrics
} // namespace kez
