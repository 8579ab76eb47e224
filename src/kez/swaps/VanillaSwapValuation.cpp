// The vanilla swap valued on given curves and curve sets, and its cash-flow table.
#include "kez/swaps/VanillaSwap.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/MarketCurveSet.hpp"
#include "kez/swaps/DatedAmount.hpp"
#include "kez/swaps/LegPricingPlan.hpp"
#include "kez/swaps/SwapTables.hpp"

namespace kez {

namespace {

const char* const kNotPriced = "Error: vanilla swap could not be priced";
const char* const kCurvesNotSet = "Error: Not all required valuation curves have been set for vanilla swap object";

// Both legs built for pricing valued on the curves, through their plans where they cover them; a
// floating leg priced by itself keeps its rates only when legKeepsRates (the NPV on curves).
template <typename FixedWithoutPlan>
void vanillaSwapValueOnPlans(const FixedLegPlan* fixedPlan, const FloatingLegPlan* floatingPlan, FloatingLeg& floating,
                             const VanillaSwap::Curve& c1, const VanillaSwap::Curve& c2, const VanillaSwap::Curve& c3,
                             bool legKeepsRates, double& fixedValue, double& floatValue,
                             const FixedWithoutPlan& fixedWithoutPlan) {
    const bool planned = floatingPlan != nullptr && floatingPlan->covers(*c2, *c3);
    // One curve discounting the fixed leg and projecting the floating one: the fixed rows whose
    // dates the forward chain holds take the chain's factors, the numbers the curve gives them.
    std::vector<double> chain;
    const bool shared = planned && fixedPlan != nullptr && c1.get() == c2.get();
    if (planned) {
        floatValue = floatingPlan->value(floating, *c2, *c3, shared ? &chain : nullptr);
    } else if (legKeepsRates) {
        floatValue = floating.Price(c2, c3, DIRECT_PROJECTION);
    } else {
        std::vector<double> rates, spreadFlows;
        floatValue = floating.Price(c2, c3, DIRECT_PROJECTION, rates, spreadFlows);
    }
    fixedValue = fixedPlan != nullptr ? fixedPlan->value(*c1, shared ? chain.data() : nullptr) : fixedWithoutPlan();
}

} // namespace

// ------------------------------------------------------------------------------------------------
// Valuation on given curves

std::vector<Date> VanillaSwap::pricingFixedDates(const FixedLeg& leg) {
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    std::vector<Date> dates;
    if (leg.m_hasInitialExchange) dates.push_back(leg.m_startDate);
    for (std::size_t k = 1; k < D.size(); ++k) dates.push_back(D[k]);
    return dates;
}

// The legs keep no lag of their own: their payment rows are the periods' ends. Valued on given
// curves without moving them, a lagged swap was worth its flows a few days early, off its NPV by up
// to a few tenths of a basis point of notional. The first row (the start, where an initial
// exchange is paid) stays.
void VanillaSwap::payAfterLag(SwapLeg& leg, int lag) const {
    if (lag == 0) return;
    // A leg read from a stored form may keep its periods in its calculation schedule alone.
    const std::vector<Date> ends =
        leg.m_accrualEndDates.empty() ? leg.m_calculationEndDates.Dates() : leg.m_accrualEndDates;
    std::vector<Date> pay = leg.m_paymentSchedule.Dates();
    if (ends.empty() || pay.size() != ends.size() + 1) return;
    for (std::size_t k = 0; k < ends.size(); ++k) pay[k + 1] = movedByLag(ends[k], lag);
    leg.m_paymentSchedule = Schedule(pay);
}

template <typename Leg>
Leg VanillaSwap::laggedCopy(const Leg& leg, int lag) const {
    Leg copy(leg);
    payAfterLag(copy, lag);
    return copy;
}

double VanillaSwap::pricingFixedValue(const FixedLeg& leg, const std::vector<Date>& dates, const YieldCurve& curve) {
    double value = 0.0;
    const std::size_t n = std::min(leg.m_payments.size(), dates.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Date& d = dates[i];
        if (leg.m_referenceDate < d) value += leg.m_payments[i] * curve.DiscountFactor(d);
    }
    return value;
}

double VanillaSwap::Value(const Curve& c1, const Curve& c2, const Curve& c3) const {
    double fixedValue = 0.0, floatValue = 0.0;
    try {
        if (!c1 || !c2 || !c3) throw std::invalid_argument("missing curve");
        std::vector<double> rates, spreadFlows;
        if (m_rebuildLegsOnCurves) {
            if (m_pricingFixedLeg && m_pricingFloatingLeg) {
                vanillaSwapValueOnPlans(m_pricingFixedPlan.get(), m_pricingFloatingPlan.get(), *m_pricingFloatingLeg,
                                        c1, c2, c3, false, fixedValue, floatValue, [&] {
                                            return pricingFixedValue(*m_pricingFixedLeg, m_pricingFixedDates, *c1);
                                        });
            } else {
                const FixedLegPtr fixed = buildFixedLeg(*c1);
                const FloatingLegPtr floating = buildFloatingLeg(*c2, *c3);
                payAfterLag(*fixed, m_fixedPaymentLag);
                payAfterLag(*floating, m_floatPaymentLag);
                fixedValue = pricingFixedValue(*fixed, pricingFixedDates(*fixed), *c1);
                floatValue = floating->Price(c2, c3, DIRECT_PROJECTION, rates, spreadFlows);
            }
        } else if (m_fixedPaymentLag == 0 && m_floatPaymentLag == 0) {
            fixedValue = m_fixedLeg->Price(c1, rates, spreadFlows);
            floatValue = m_floatingLeg->Price(c2, c3, DIRECT_PROJECTION, rates, spreadFlows);
        } else {
            fixedValue = laggedCopy(*m_fixedLeg, m_fixedPaymentLag).Price(c1, rates, spreadFlows);
            floatValue =
                laggedCopy(*m_floatingLeg, m_floatPaymentLag).Price(c2, c3, DIRECT_PROJECTION, rates, spreadFlows);
        }
        if (m_bValueAtRefDate && !m_SettlementDate.IsNull()) {
            fixedValue *= c1->DiscountFactor(c1->m_referenceDate, m_SettlementDate);
            floatValue *= c3->DiscountFactor(c3->m_referenceDate, m_SettlementDate);
        }
    } catch (const std::exception& e) {
        // The reason stays with the error: a scenario curve that gives no factor names its date.
        throw std::runtime_error(std::string(kNotPriced) + ": " + e.what());
    } catch (...) {
        throw std::runtime_error(kNotPriced);
    }
    return fixedValue + floatValue;
}

double VanillaSwap::NPV(const Curve& c1, const Curve& c2, const Curve& c3) {
    double fixedValue = 0.0, floatValue = 0.0;
    try {
        if (!c1 || !c2 || !c3) throw std::invalid_argument("missing curve");
        if (m_rebuildLegsOnCurves) {
            if (!m_pricingFixedLeg) {
                m_pricingFixedLeg = buildFixedLeg(*c1);
                m_pricingFloatingLeg = buildFloatingLeg(*c2, *c3);
                payAfterLag(*m_pricingFixedLeg, m_fixedPaymentLag);
                payAfterLag(*m_pricingFloatingLeg, m_floatPaymentLag);
                m_pricingFixedDates = pricingFixedDates(*m_pricingFixedLeg);
                m_pricingFloatingPlan = boost::make_shared<const FloatingLegPlan>(*m_pricingFloatingLeg, *c2, *c3);
                m_pricingFixedPlan = boost::make_shared<const FixedLegPlan>(*m_pricingFixedLeg, m_pricingFixedDates,
                                                                            *c1, m_pricingFloatingPlan.get());
            }
            vanillaSwapValueOnPlans(m_pricingFixedPlan.get(), m_pricingFloatingPlan.get(), *m_pricingFloatingLeg, c1,
                                    c2, c3, true, fixedValue, floatValue,
                                    [&] { return pricingFixedValue(*m_pricingFixedLeg, m_pricingFixedDates, *c1); });
        } else if (m_fixedPaymentLag == 0 && m_floatPaymentLag == 0) {
            fixedValue = m_fixedLeg->Price(c1);
            floatValue = m_floatingLeg->Price(c2, c3, DIRECT_PROJECTION);
        } else {
            // The legs read keep the period ends as their payment rows, as the built ones do.
            fixedValue = laggedCopy(*m_fixedLeg, m_fixedPaymentLag).Price(c1);
            floatValue = laggedCopy(*m_floatingLeg, m_floatPaymentLag).Price(c2, c3, DIRECT_PROJECTION);
        }
        if (m_bValueAtRefDate && !m_SettlementDate.IsNull()) {
            fixedValue *= c1->DiscountFactor(c1->m_referenceDate, m_SettlementDate);
            floatValue *= c3->DiscountFactor(c3->m_referenceDate, m_SettlementDate);
        }
    } catch (const std::exception& e) {
        // The reason stays with the error: a scenario curve that gives no factor names its date.
        throw std::runtime_error(std::string(kNotPriced) + ": " + e.what());
    } catch (...) {
        throw std::runtime_error(kNotPriced);
    }
    return fixedValue + floatValue;
}

double VanillaSwap::Price(const Curve&, const Curve& c2, const Curve& c3, const Curve& c4, double) {
    return NPV(c2, c3, c4);
}

double VanillaSwap::MultiCurveSingleCcyFairValue(const Curve&, const Curve& c2, const Curve& c3, const Curve& c4,
                                                 int method) {
    const double unit = m_fixedLeg->UnitRateValue(c2);
    const double floatValue = m_floatingLeg->Price(c3, c4, method);
    // A fixed leg worth nothing per unit of rate has no fair rate.
    if (!(std::fabs(unit) > 1e-12))
        KEZ_FAIL_IN("kez::VanillaSwap::FairValue", "The fixed leg has no value per unit of rate: no fair rate");
    return -floatValue / unit;
}

double VanillaSwap::FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4) {
    return MultiCurveSingleCcyFairValue(c1, c2, c3, c4, DIRECT_PROJECTION);
}

double VanillaSwap::FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double) {
    return FairValue(c1, c2, c3, c4);
}

double VanillaSwap::BasisPointValue(const Curve&, const Curve& c2, const Curve&, const Curve&, int) {
    return std::fabs(m_fixedLeg->UnitRateValue(c2)) / 1000000.0;
}

std::vector<std::string> VanillaSwap::ValuationCurveKeys() {
    std::vector<std::string> keys(6);
    keys[1] = GetAttribute("yc_basedisc");
    keys[2] = GetAttribute("yc_termest");
    keys[3] = GetAttribute("yc_termdisc");
    return keys;
}

double VanillaSwap::Price(const CurveSet& curveSet) {
    const std::vector<std::string> keys = ValuationCurveKeys();
    if (keys[1].empty() || keys[2].empty() || keys[3].empty()) throw std::runtime_error(kCurvesNotSet);
    if (!curveSet) KEZ_FAIL("No curve set to resolve the valuation curves");
    const Curve disc = curveSet->GetCurve(keys[1]);
    const Curve est = curveSet->GetCurve(keys[2]);
    const Curve termDisc = curveSet->GetCurve(keys[3]);
    return NPV(disc, est, termDisc);
}

namespace {

void mergeInto(CashFlowTable& table, const std::vector<DatedAmount>& flows, std::size_t column) {
    for (const DatedAmount& flow : flows) {
        const double serial = flow.GetDate().SerialNumber();
        auto& rows = table.rows;
        std::size_t i = 1;
        for (; i < rows.size(); ++i) {
            if (rows[i][0].second > serial) break;
            if (rows[i][0].second == serial) {
                rows[i][column].second += flow.GetAmount();
                break;
            }
        }
        if (i < rows.size() && rows[i][0].second == serial) continue;
        std::vector<std::pair<std::string, double>> row(3, {"", 0.0});
        row[0].second = serial;
        row[column].second = flow.GetAmount();
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(i), row);
    }
}

} // namespace

CashFlowTable VanillaSwap::CashFlows(const Curve&, const Curve& E) {
    const std::string ccy = GetAttribute("currency");
    CashFlowTable table;
    table.rows.push_back({{"CashFlows", 0.0}, {ccy + "_FIXED", 0.0}, {ccy + "_FLOAT", 0.0}});
    FixedLeg& fixed = *m_fixedLeg;
    mergeInto(table, fixed.DatedCashFlows(fixed.m_rates, m_notionalExchange, 15, false, false, {}), 1);
    mergeInto(table, m_floatingLeg->DatedCashFlows(E, {}), 2);
    return table;
}

CashFlowTable VanillaSwap::CashFlows(const CurveSet& curveSet) {
    const std::string key = GetAttribute("yc_termest");
    if (key.empty()) throw std::runtime_error(kCurvesNotSet);
    if (!curveSet) KEZ_FAIL("No curve set to resolve the valuation curves");
    return CashFlows(Curve(), curveSet->GetCurve(key));
}

} // namespace kez
