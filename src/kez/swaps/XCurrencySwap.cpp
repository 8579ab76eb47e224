/*
 * Prices a swap of two legs in different currencies by keeping a template for each leg and
 * building from them two priced legs that share dates and run in opposite directions. The other
 * constructors delegate to one, which checks the rates, settles the final FX rate, builds a
 * collateral-adjusted discount curve if a floating template brings a collateral curve, and only
 * then builds the legs, because they take that curve. Totals and leg reports read the stored legs
 * and convert their amounts with FX rates. Par values, revaluations with other curves and
 * unadjusted factors build temporary legs from the templates and leave the stored ones alone.
 */
#include "kez/swaps/XCurrencySwap.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

namespace {

// Also used by collateralAdjustedCurve, which runs during construction, so its failures are
// reported under the constructor's name.
const char* const kXccyCtor = "kez::XCurrencySwap::XCurrencySwap";
// Every forward lookup here passes this side, so the final rate, the collateral adjustment and the
// flow conversions rest on the same quote.
const char* const kXccyMid = "MID";

// Gives the term leg its direction from the base leg's: -1 becomes 1, and any other value becomes
// -1.
int opposite(int payReceive) { return payReceive == -1 ? 1 : -1; }

} // namespace

// ------------------------------------------------------------------------------------------------
// Construction

XCurrencySwap::XCurrencySwap(const Date& referenceDate, const Date& startDate, const Date& maturityDate,
                             const Date& rollDate, double notional, const CurrencySwapLeg& baseLeg,
                             const CurrencySwapLeg& termLeg, int payReceive, double fxRate,
                             const FXForwardPointsCurve& fxForwardPointsCurve, bool initialExchange,
                             bool finalExchange)
    : XCurrencySwap(referenceDate, startDate, maturityDate, rollDate, notional, baseLeg, termLeg, payReceive, fxRate,
                    &fxForwardPointsCurve, initialExchange, finalExchange, 0.0) {}

// Without a forward curve the rates are flat: fxRate applies up to the last period and finalFxRate
// to the last. A finalFxRate of 0.0 means "not given" and is replaced by fxRate.
XCurrencySwap::XCurrencySwap(const Date& referenceDate, const Date& startDate, const Date& maturityDate,
                             const Date& rollDate, double notional, const CurrencySwapLeg& baseLeg,
                             const CurrencySwapLeg& termLeg, int payReceive, double fxRate, bool initialExchange,
                             bool finalExchange, double finalFxRate)
    : XCurrencySwap(referenceDate, startDate, maturityDate, rollDate, notional, baseLeg, termLeg, payReceive, fxRate,
                    nullptr, initialExchange, finalExchange, finalFxRate) {}

// With no roll date of its own, this form rolls from startDate.
XCurrencySwap::XCurrencySwap(const Date& referenceDate, const Date& startDate, const Date& maturityDate,
                             double notional, const CurrencySwapLeg& baseLeg, const CurrencySwapLeg& termLeg,
                             int payReceive, double fxRate, const FXForwardPointsCurve& fxForwardPointsCurve,
                             bool initialExchange, bool finalExchange)
    : XCurrencySwap(referenceDate, startDate, maturityDate, startDate, notional, baseLeg, termLeg, payReceive, fxRate,
                    &fxForwardPointsCurve, initialExchange, finalExchange, 0.0) {}

XCurrencySwap::XCurrencySwap(const Date& referenceDate, const Date& startDate, const Date& maturityDate,
                             double notional, const CurrencySwapLeg& baseLeg, const CurrencySwapLeg& termLeg,
                             int payReceive, double fxRate, bool initialExchange, bool finalExchange,
                             double finalFxRate)
    : XCurrencySwap(referenceDate, startDate, maturityDate, startDate, notional, baseLeg, termLeg, payReceive, fxRate,
                    nullptr, initialExchange, finalExchange, finalFxRate) {}

// A non-null curve pointer selects forward rates and makes finalFxRate irrelevant; a null one
// selects the flat rates. The order of the body matters: the final rate and the adjusted discount
// curve have to be in place before the legs and the leg reports use them.
XCurrencySwap::XCurrencySwap(const Date& referenceDate, const Date& startDate, const Date& maturityDate,
                             const Date& rollDate, double notional, const CurrencySwapLeg& baseLeg,
                             const CurrencySwapLeg& termLeg, int payReceive, double fxRate,
                             const FXForwardPointsCurve* fxForwardPointsCurve, bool initialExchange,
                             bool finalExchange, double finalFxRate)
    : m_notional(notional), m_referenceDate(referenceDate), m_startDate(startDate), m_maturityDate(maturityDate),
      m_rollDate(rollDate), m_baseLegTemplate(baseLeg), m_termLegTemplate(termLeg), m_fxRate(fxRate),
      m_initialExchange(initialExchange), m_finalExchange(finalExchange), m_payReceive(payReceive) {
    // The swap keeps its own copy of the curve, so the caller's object need not outlive the
    // constructor call.
    if (fxForwardPointsCurve) m_fxForwardPointsCurve = boost::make_shared<FXForwardPointsCurve>(*fxForwardPointsCurve);
    else m_finalFxRate = finalFxRate;
    // Written as a negated comparison so that NaN is refused along with zero and negative rates;
    // the notional check below works the same way.
    if (!(m_fxRate > 0.0)) KEZ_FAIL_IN(kXccyCtor, "FXRate cannot < 0!");
    // The premium is per unit of this notional; the direction is given by payReceive.
    if (!(m_notional > 0.0)) KEZ_FAIL_IN(kXccyCtor, "Notional must great than zero!");
    // A negative last-period rate would turn the sign of every converted final flow.
    if (!fxForwardPointsCurve && finalFxRate < 0.0) KEZ_FAIL_IN(kXccyCtor, "FXRate cannot < 0!");
    // With a curve, the final rate is the outright at maturity. Without one, exactly 0.0 falls
    // back to the initial rate, for example 1.10 and 0.0 give a final rate of 1.10.
    if (m_fxForwardPointsCurve) m_finalFxRate = m_fxForwardPointsCurve->FXForwardOutright(m_maturityDate, kXccyMid);
    else if (finalFxRate == 0.0) m_finalFxRate = m_fxRate;

    // Only floating terms are asked for a collateral curve, so a fixed leg never triggers an
    // adjustment.
    const auto carriesCollateral = [](const CurrencySwapLeg& t) {
        return t.isFloatingLeg && t.floatingTerms.collateralCurve;
    };
    // At most one leg is adjusted, and the term leg wins if both templates carry a collateral
    // curve. m_collateralLeg records the choice, 2 for term and 1 for base, and
    // LegDiscountFactorsUnadjusted relies on these codes.
    if (carriesCollateral(m_termLegTemplate)) {
        m_collateralFxCurve = m_termLegTemplate.floatingTerms.collateralCurve;
        m_collateralFlag = m_termLegTemplate.floatingTerms.collateralFlag;
        m_collateralLeg = 2;
        // collateralAdjustedCurve reads m_collateralFlag, so the flag has to be assigned before
        // this call or the FX ratio could be applied the wrong way up.
        m_termAdjustedDiscountCurve = collateralAdjustedCurve(m_termLegTemplate);
    } else if (carriesCollateral(m_baseLegTemplate)) {
        m_collateralFxCurve = m_baseLegTemplate.floatingTerms.collateralCurve;
        m_collateralFlag = m_baseLegTemplate.floatingTerms.collateralFlag;
        m_collateralLeg = 1;
        m_baseAdjustedDiscountCurve = collateralAdjustedCurve(m_baseLegTemplate);
    }

    // An empty adjusted curve pointer is fine here: BuildLeg then discounts on the template's own
    // curve.
    m_pricedBaseLeg = BuildLeg(m_referenceDate, m_startDate, m_maturityDate, m_rollDate, m_notional, m_payReceive,
                               m_baseLegTemplate, m_initialExchange, m_finalExchange, m_baseAdjustedDiscountCurve);
    // The term notional is derived from the base one at the initial rate: 1,000,000 at 1.10 gives
    // 1,100,000. The direction is flipped so that one leg is paid while the other is received.
    m_pricedTermLeg = BuildLeg(m_referenceDate, m_startDate, m_maturityDate, m_rollDate, m_notional * m_fxRate,
                               opposite(m_payReceive), m_termLegTemplate, m_initialExchange, m_finalExchange,
                               m_termAdjustedDiscountCurve);
}

// Rescales the leg's discount factors by the ratio of FX spot to forward, one pillar for each
// schedule date. The caller must have checked that the template is floating and has a collateral
// curve, because the pointer is dereferenced unchecked. It reads the dates, the exchange flag and
// the collateral flag from members, so those must be set already.
YieldCurvePtr XCurrencySwap::collateralAdjustedCurve(const CurrencySwapLeg& legTemplate) const {
    const FloatingLegTerms& t = legTemplate.floatingTerms;
    const YieldCurve& D = t.discountCurve;
    const FXForwardPointsCurve& C = *t.collateralCurve;
    const Schedule schedule(m_startDate, m_maturityDate, t.paymentFrequency, t.paymentCalendar, t.paymentAdjuster,
                            true, false, true, false, true, true, Date(), false);
    std::vector<Date> dates = schedule.Dates();
    // Adding the reference date guarantees that the list is not empty and that, after the trimming
    // below, it begins with the reference date.
    dates.push_back(m_referenceDate);
    // An initial exchange is a flow on the start date, so that date gets a pillar of its own.
    if (m_initialExchange) dates.push_back(m_startDate);
    // Sorting comes first because std::unique removes only adjacent duplicates and
    // std::lower_bound needs ordered input.
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    // A swap that started before its reference date has schedule dates in the past: the curve
    // starts at the reference date, so those pillars are dropped rather than rejected.
    dates.erase(dates.begin(), std::lower_bound(dates.begin(), dates.end(), m_referenceDate));

    const double S = C.FXSpot();
    if (!(S > 0.0)) KEZ_FAIL_IN(kXccyCtor, "The collateral curve's spot must be positive");
    std::vector<double> factors;
    factors.reserve(dates.size());
    for (const Date& d : dates) {
        // Earlier dates are gone by now, so only the reference date itself lands here; its factor
        // is 1 by definition and needs no curve lookup.
        if (!(m_referenceDate < d)) {
            factors.push_back(1.0);
            continue;
        }
        const double DF = D.DiscountFactor(d);
        const double F = C.FXForwardOutright(d, kXccyMid);
        // With DF 0.95, spot 1.10 and forward 1.12, a set flag gives 0.95 * 1.10 / 1.12 = 0.9330
        // and a cleared one 0.95 * 1.12 / 1.10 = 0.9673. A forward that is zero, negative or
        // vanishingly small leaves the factor unadjusted, which also avoids dividing by it.
        if (F > 1e-15) factors.push_back(m_collateralFlag ? DF * S / F : DF * F / S);
        else factors.push_back(DF);
    }
    return boost::make_shared<YieldCurve>(m_referenceDate, dates, factors, 2, 2);
}

// The empty pointer passed as estimation curve keeps the template's own projection curve; a
// collateral adjustment touches discounting only.
CurrencySwapLegPtr XCurrencySwap::BuildLeg(const Date& referenceDate, const Date& startDate, const Date& maturityDate,
                                           const Date& rollDate, double notional, int payReceive,
                                           const CurrencySwapLeg& S, bool initialExchange, bool finalExchange,
                                           const YieldCurvePtr& adjustedDiscountCurve) {
    return BuildLegWithCurves(referenceDate, startDate, maturityDate, rollDate, notional, payReceive, S,
                              initialExchange, finalExchange, YieldCurvePtr(), adjustedDiscountCurve);
}

// Turns a template into a priced leg. Dates, notional, direction and exchange flags come from the
// arguments, not from the template, so one template can serve many valuations. A null curve
// pointer means "use the template's curve", separately for estimation and discounting.
CurrencySwapLegPtr XCurrencySwap::BuildLegWithCurves(const Date& referenceDate, const Date& startDate,
                                                     const Date& maturityDate, const Date& rollDate, double notional,
                                                     int payReceive, const CurrencySwapLeg& S, bool initialExchange,
                                                     bool finalExchange, const YieldCurvePtr& estimationCurve,
                                                     const YieldCurvePtr& discountCurve) {
    if (S.isFloatingLeg) {
        const FloatingLegTerms& t = S.floatingTerms;
        const YieldCurve& E = estimationCurve ? *estimationCurve : t.estimationCurve;
        const YieldCurve& D = discountCurve ? *discountCurve : t.discountCurve;
        CurrencySwapLegPtr leg = boost::make_shared<CurrencySwapLeg>(
            referenceDate, startDate, maturityDate, rollDate, payReceive, notional, t.margin, t.paymentFrequency,
            t.paymentAdjuster, t.paymentDayCounter, t.paymentCalendar, t.accrualFrequency, t.resetAdjuster,
            t.accrualDayCounter, t.resetFrequency, t.indexTenor, t.fixingAdjuster, E, D, t.fixingCalendar,
            t.fixInAdvance, t.fixDaysBackward, t.averagingMethod, t.pastFixings, initialExchange, finalExchange);
        // The lag is not among the constructor arguments above, so it has to be copied onto the
        // leg separately.
        leg->floatingTerms.paymentLag = t.paymentLag;
        leg->floatingTerms.initialExchange = initialExchange;
        leg->floatingTerms.finalExchange = finalExchange;
        return leg;
    }
    const FixedLegTerms& t = S.fixedTerms;
    const YieldCurve& E = estimationCurve ? *estimationCurve : t.estimationCurve;
    const YieldCurve& D = discountCurve ? *discountCurve : t.discountCurve;
    return boost::make_shared<CurrencySwapLeg>(referenceDate, startDate, maturityDate, rollDate, payReceive, notional,
                                               t.fixedRate, E, D, t.paymentCalendar, t.paymentFrequency,
                                               t.paymentAdjuster, t.paymentDayCounter, t.accrualFrequency,
                                               t.accrualAdjuster, t.accrualDayCounter, initialExchange, finalExchange);
}

CurrencySwapLeg XCurrencySwap::ZeroCouponTemplate(const CurrencySwapLeg& S) {
    // For a floating leg only the margin goes to zero; its projected index coupons stay in the
    // value.
    if (S.isFloatingLeg) return ZeroMarginTemplate(S, 0.0);
    const FixedLegTerms& t = S.fixedTerms;
    // A fixed leg refuses a coupon of 0 but not one this small.
    return CurrencySwapLeg(1e-12, t.discountCurve, t.paymentCalendar, t.paymentFrequency, t.paymentAdjuster,
                           t.paymentDayCounter, t.accrualFrequency, t.accrualAdjuster, t.accrualDayCounter, t.flag);
}

// Despite the name, the margin is whatever the caller passes. Both callers here pass 0.0.
CurrencySwapLeg XCurrencySwap::ZeroMarginTemplate(const CurrencySwapLeg& S, double margin) {
    if (!S.isFloatingLeg) KEZ_FAIL("A margin can only be set on a floating leg template");
    const FloatingLegTerms& t = S.floatingTerms;
    return CurrencySwapLeg(margin, t.paymentFrequency, t.paymentAdjuster, t.paymentDayCounter, t.paymentCalendar,
                           t.accrualFrequency, t.resetAdjuster, t.accrualDayCounter, t.resetFrequency, t.indexTenor,
                           t.fixingAdjuster, t.estimationCurve, t.discountCurve, t.fixingCalendar, t.fixInAdvance,
                           t.fixDaysBackward, t.secondFlag, t.averagingMethod, t.pastFixings, t.collateralCurve,
                           t.collateralFlag, 0);
}

// ------------------------------------------------------------------------------------------------
// Swap totals

double XCurrencySwap::convert(double base, double term, bool inTermCurrency) const {
    // Uses the initial rate, quoted as term currency per unit of base. With base 50, term 22 and a
    // rate of 1.10 the result is 77 in term currency or 70 in base, and 77 / 1.10 = 70 ties the
    // two together.
    return inTermCurrency ? base * m_fxRate + term : base + term / m_fxRate;
}

// Not const, because the result is also stored. m_lastNpv is in the currency of the latest NPV or
// Premium call, so its unit can change from call to call.
double XCurrencySwap::NPV(bool inTermCurrency) {
    m_lastNpv = convert(m_pricedBaseLeg->NPV(), m_pricedTermLeg->NPV(), inTermCurrency);
    return m_lastNpv;
}

// The divisor is the base notional whichever currency is asked for. An NPV of 5,000 on 1,000,000
// gives 0.005.
double XCurrencySwap::Premium(bool inTermCurrency) {
    m_lastNpv = convert(m_pricedBaseLeg->NPV(), m_pricedTermLeg->NPV(), inTermCurrency);
    return m_lastNpv / m_notional;
}

double XCurrencySwap::Accrued(bool inTermCurrency) const {
    return convert(m_pricedBaseLeg->Accrued(), m_pricedTermLeg->Accrued(), inTermCurrency);
}

double XCurrencySwap::MarketValue(bool inTermCurrency) const {
    return convert(m_pricedBaseLeg->CumPV(), m_pricedTermLeg->CumPV(), inTermCurrency);
}

double XCurrencySwap::Duration() const { return m_pricedBaseLeg->Duration() + m_pricedTermLeg->Duration(); }

double XCurrencySwap::DV01(bool inTermCurrency) const {
    const double dv01 = m_pricedBaseLeg->PV01();
    return (inTermCurrency ? dv01 * m_fxRate : dv01) / 10000.0;
}

// The term leg's annuity is already in term currency, so here it is the base currency result that
// needs the rate.
double XCurrencySwap::LegPV01(bool inTermCurrency) const {
    const double annuity = m_pricedTermLeg->Annuity();
    return (inTermCurrency ? annuity : annuity / m_fxRate) / 10000.0;
}

// Value of one basis point of coupon, unsigned by direction: an annuity of 4,500,000 gives 450.
double XCurrencySwap::AnnuityBp(bool termLeg, bool inTermCurrency) const {
    if (termLeg) return LegPV01(inTermCurrency);
    const double annuity = m_pricedBaseLeg->Annuity();
    return (inTermCurrency ? annuity * m_fxRate : annuity) / 10000.0;
}

// A floating leg counts as zero, so only fixed coupons contribute. The term leg enters with the
// opposite sign because it runs against the base leg.
double XCurrencySwap::PV01() const {
    const double s = m_payReceive == -1 ? -1.0 : 1.0;
    const auto fixedAnnuity = [](const CurrencySwapLeg& leg) { return leg.isFloatingLeg ? 0.0 : leg.Annuity(); };
    return (s * fixedAnnuity(*m_pricedBaseLeg) - s * fixedAnnuity(*m_pricedTermLeg)) / 10000.0;
}

// The value of temporary legs built from the two templates, in the selected leg's currency, with
// the selected leg's annuity and the sign of its direction.
double XCurrencySwap::parValue(bool baseLeg, const CurrencySwapLeg& baseTemplate,
                               const CurrencySwapLeg& termTemplate, double* annuity, int* sign) const {
    // Both legs are built with the same dates, exchange flags and adjusted discount curves as the
    // stored legs, so a par figure is consistent with NPV; only the templates may differ.
    const CurrencySwapLegPtr base =
        BuildLeg(m_referenceDate, m_startDate, m_maturityDate, m_rollDate, m_notional, m_payReceive, baseTemplate,
                 m_initialExchange, m_finalExchange, m_baseAdjustedDiscountCurve);
    const CurrencySwapLegPtr term =
        BuildLeg(m_referenceDate, m_startDate, m_maturityDate, m_rollDate, m_notional * m_fxRate,
                 opposite(m_payReceive), termTemplate, m_initialExchange, m_finalExchange,
                 m_termAdjustedDiscountCurve);
    *annuity = (baseLeg ? base : term)->Annuity();
    *sign = (baseLeg ? m_payReceive == 1 : m_payReceive == -1) ? 1 : -1;
    // The leg that was not selected is brought into the selected leg's currency, so that the value
    // can be divided by that leg's annuity.
    return baseLeg ? base->NPV() + term->NPV() / m_fxRate : term->NPV() + m_fxRate * base->NPV();
}

// Solves for the coupon that makes the swap worth zero, using the fact that value is linear in the
// coupon with slope sign times annuity. With zeroOtherLeg the other leg loses its coupon or margin
// but keeps its notional exchanges.
double XCurrencySwap::ParCoupon(bool baseLeg, bool zeroOtherLeg) const {
    const CurrencySwapLeg& selected = baseLeg ? m_baseLegTemplate : m_termLegTemplate;
    if (selected.isFloatingLeg) throw std::runtime_error("ParCoupon requires selected leg to be fixed.");
    const double c0 = selected.fixedTerms.fixedRate;
    const bool zeroBase = zeroOtherLeg && !baseLeg, zeroTerm = zeroOtherLeg && baseLeg;
    // The selected leg keeps its actual coupon, since the formula at the end corrects from c0;
    // zeroing it here would make that starting point wrong.
    const CurrencySwapLeg base = zeroBase ? ZeroCouponTemplate(m_baseLegTemplate) : m_baseLegTemplate;
    const CurrencySwapLeg term = zeroTerm ? ZeroCouponTemplate(m_termLegTemplate) : m_termLegTemplate;
    double A = 0.0;
    int s = 1;
    const double V = parValue(baseLeg, base, term, &A, &s);
    // With no annuity left, no coupon can move the value, so 0.0 is returned instead of a division
    // by almost zero. Callers cannot tell this from a true par coupon of 0.
    if (std::fabs(A) < 1e-12) return 0.0;
    // With c0 = 0.05, V = 20,000 and A = 4,000,000, a received leg (s = 1) gives 0.05 - 0.005 =
    // 0.045 and a paid leg (s = -1) gives 0.055.
    return c0 - V / (s * A);
}

// Same linear solution as ParCoupon, but the selected leg is priced at a margin of zero, so the
// result is the whole spread and not a correction to the current margin.
double XCurrencySwap::ParSpread(bool baseLeg, bool zeroOtherLeg) const {
    const CurrencySwapLeg& selected = baseLeg ? m_baseLegTemplate : m_termLegTemplate;
    if (!selected.isFloatingLeg) throw std::runtime_error("ParSpread requires selected leg to be floating.");
    const auto other = [&](const CurrencySwapLeg& t) { return zeroOtherLeg ? ZeroCouponTemplate(t) : t; };
    const CurrencySwapLeg base = baseLeg ? ZeroMarginTemplate(m_baseLegTemplate, 0.0) : other(m_baseLegTemplate);
    const CurrencySwapLeg term = baseLeg ? other(m_termLegTemplate) : ZeroMarginTemplate(m_termLegTemplate, 0.0);
    double A = 0.0;
    int s = 1;
    const double V = parValue(baseLeg, base, term, &A, &s);
    if (std::fabs(A) < 1e-12) return 0.0;
    // With V = -9,000, A = 4,500,000 and s = 1 the spread is 0.002, or 20 basis points.
    return -V / (s * A);
}

// Values the swap on the caller's curves and rate, without changing any stored state. The discount
// curves are used as passed: the collateral adjustment is not applied on top of them.
double XCurrencySwap::NPVWithCurves(const YieldCurvePtr& be, const YieldCurvePtr& bd, const YieldCurvePtr& te,
                                    const YieldCurvePtr& td, double fxRate, bool inTermCurrency) const {
    // This test precedes the rate check, so a missing curve yields 0.0 even if the rate is invalid
    // too.
    if (!be || !bd || !te || !td) return 0.0;
    // Zero or a negative rate would give a term notional of no or the wrong sign and a division by 0.
    if (fxRate <= 0.0) KEZ_FAIL("FXRate cannot < 0!");
    const double b = BuildLegWithCurves(m_referenceDate, m_startDate, m_maturityDate, m_rollDate, m_notional,
                                        m_payReceive, m_baseLegTemplate, m_initialExchange, m_finalExchange, be, bd)
                         ->NPV();
    // The term notional is recomputed from the rate passed in, not from m_fxRate, so that the
    // notional and the conversion below use the same rate.
    const double t = BuildLegWithCurves(m_referenceDate, m_startDate, m_maturityDate, m_rollDate,
                                        m_notional * fxRate, opposite(m_payReceive), m_termLegTemplate,
                                        m_initialExchange, m_finalExchange, te, td)
                         ->NPV();
    return inTermCurrency ? b * fxRate + t : t / fxRate + b;
}

namespace {

// Returns a reference into the template, so it is valid only as long as the template lives; the
// accessors below clone it before handing it out.
const YieldCurve& templateCurve(const CurrencySwapLeg& t, bool discount) {
    if (t.isFloatingLeg) return discount ? t.floatingTerms.discountCurve : t.floatingTerms.estimationCurve;
    return discount ? t.fixedTerms.discountCurve : t.fixedTerms.estimationCurve;
}

} // namespace

// This is the template's curve. A collateral adjustment does not show here, only in the leg's
// discount factors.
YieldCurvePtr XCurrencySwap::BaseLegDiscountCurve() const { return templateCurve(m_baseLegTemplate, true).Clone(); }
YieldCurvePtr XCurrencySwap::BaseLegEstimationCurve() const {
    return templateCurve(m_baseLegTemplate, false).Clone();
}
YieldCurvePtr XCurrencySwap::TermLegDiscountCurve() const { return templateCurve(m_termLegTemplate, true).Clone(); }
YieldCurvePtr XCurrencySwap::TermLegEstimationCurve() const {
    return templateCurve(m_termLegTemplate, false).Clone();
}

// ------------------------------------------------------------------------------------------------
// One leg

const CurrencySwapLeg& XCurrencySwap::leg(bool isBase) const { return isBase ? *m_pricedBaseLeg : *m_pricedTermLeg; }

// Converts only when the requested currency differs from the leg's own. It uses the initial rate,
// which suits single totals; the vectors by date take their rates from LegFxRates or, for cash
// flows, by date.
double XCurrencySwap::convertLeg(double value, bool isBase, bool inTermCurrency) const {
    if (isBase && inTermCurrency) return value * m_fxRate;
    if (!isBase && !inTermCurrency) return value / m_fxRate;
    return value;
}

std::vector<std::int32_t> XCurrencySwap::LegAccrDays(bool isBase) const { return leg(isBase).AccrDays(); }
std::vector<Date> XCurrencySwap::LegAccrStartDates(bool isBase) const { return leg(isBase).AccrStartDates(); }
std::vector<Date> XCurrencySwap::LegAccrEndDates(bool isBase) const { return leg(isBase).AccrEndDates(); }
std::vector<double> XCurrencySwap::LegAccrRates(bool isBase) const { return leg(isBase).AccrRates(); }
std::vector<double> XCurrencySwap::LegAccrYearFrac(bool isBase) const { return leg(isBase).AccrYearFrac(); }
// Stays in the leg's own currency; there is no conversion option.
std::vector<double> XCurrencySwap::LegNotionals(bool isBase) const { return leg(isBase).Notionals(); }
std::vector<Date> XCurrencySwap::LegPaymentDates(bool isBase) const { return leg(isBase).PaymentDates(); }
std::vector<double> XCurrencySwap::LegPaymentDateYearFracs(bool isBase) const {
    return leg(isBase).PaymentDateYearFracs();
}
// These come from the stored leg, so they include the collateral adjustment if this leg has one.
std::vector<double> XCurrencySwap::LegDiscountFactorVector(bool isBase) const { return leg(isBase).DiscountFactors(); }

// The full annuity, not scaled to a basis point as in AnnuityBp.
double XCurrencySwap::LegAnnuity(bool isBase, bool inTerm) const {
    return convertLeg(leg(isBase).Annuity(), isBase, inTerm);
}
double XCurrencySwap::LegCumCF(bool isBase, bool inTerm) const {
    return convertLeg(leg(isBase).CumCF(), isBase, inTerm);
}
double XCurrencySwap::LegMarketValue(bool isBase, bool inTerm) const {
    return convertLeg(leg(isBase).CumPV(), isBase, inTerm);
}
double XCurrencySwap::LegNPV(bool isBase, bool inTerm) const { return convertLeg(leg(isBase).NPV(), isBase, inTerm); }
double XCurrencySwap::LegPremium(bool isBase, bool inTerm) const {
    return convertLeg(leg(isBase).Premium(), isBase, inTerm);
}

// One rate for each payment date, to be multiplied by amounts in the leg's own currency. All are 1
// when the leg is already in the requested currency.
std::vector<double> XCurrencySwap::LegFxRates(bool isBase, bool inTerm) const {
    const std::vector<Date> P = leg(isBase).PaymentDates();
    const std::size_t n = P.size();
    const bool toTerm = isBase && inTerm, toBase = !isBase && !inTerm;
    if (!toTerm && !toBase) return std::vector<double>(n, 1.0);
    std::vector<double> rates(n);
    if (m_fxForwardPointsCurve) {
        for (std::size_t i = 0; i < n; ++i) {
            const double F = m_fxForwardPointsCurve->FXForwardOutright(P[i], kXccyMid);
            // Outrights are term per base, so going to base currency takes the reciprocal.
            rates[i] = toTerm ? F : 1.0 / F;
        }
        return rates;
    }
    // The two statements below need a last element; on an empty vector they would be undefined
    // behaviour.
    if (n == 0) return rates;
    // The last payment is picked by position. With rates 1.10 and 1.12 and four payments, a base
    // leg in term currency gets 1.10, 1.10, 1.10, 1.12.
    std::fill(rates.begin(), rates.end() - 1, toTerm ? m_fxRate : 1.0 / m_fxRate);
    rates.back() = toTerm ? m_finalFxRate : 1.0 / m_finalFxRate;
    return rates;
}

namespace {

// Indexes rates by the length of values without a check, so callers must compare the sizes first.
std::vector<double> timesRates(const std::vector<double>& values, const std::vector<double>& rates) {
    std::vector<double> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = values[i] * rates[i];
    return out;
}

} // namespace

std::vector<double> XCurrencySwap::LegPVs(bool isBase, bool inTerm) const {
    const std::vector<double> rates = LegFxRates(isBase, inTerm);
    const std::vector<double> values = leg(isBase).PVs();
    if (values.size() != rates.size()) KEZ_FAIL("PV & FXRates size not same!");
    return timesRates(values, rates);
}

std::vector<double> XCurrencySwap::LegPayments(bool isBase, bool inTerm) const {
    const std::vector<double> rates = LegFxRates(isBase, inTerm);
    const std::vector<double> values = leg(isBase).Payments();
    if (values.size() != rates.size()) KEZ_FAIL("Payments & FXRates size not same!");
    return timesRates(values, rates);
}

std::vector<double> XCurrencySwap::LegCumPVs(bool isBase, bool inTerm) const {
    const std::vector<double> rates = LegFxRates(isBase, inTerm);
    const std::vector<double> values = leg(isBase).CumPVs();
    if (values.size() != rates.size()) KEZ_FAIL("CumPVs & FXRates size not same!");
    return timesRates(values, rates);
}

// Interest entries can be fewer than payment dates, so the two lists are aligned at their ends and
// the surplus leading rates are skipped.
std::vector<double> XCurrencySwap::LegInterestPayments(bool isBase, bool inTerm) const {
    const std::vector<double> rates = LegFxRates(isBase, inTerm);
    const std::vector<double> interest = leg(isBase).InterestPayments();
    const std::size_t k = interest.size(), m = rates.size();
    // The sizes are unsigned, so without this check m - k would wrap around and index far outside
    // the rates.
    if (m < k) KEZ_FAIL("InterestPayments size exceeds payment FXRates!");
    std::vector<double> out(k);
    // With 5 rates and 4 interest entries the offset is 1: entry 0 takes rate 1 and entry 3 takes
    // rate 4.
    for (std::size_t i = 0; i < k; ++i) out[i] = interest[i] * rates[m - k + i];
    return out;
}

// Cash flows come with their own date list, which need not match the payment dates, so each rate
// is looked up by flow date and LegFxRates is not used.
std::vector<double> XCurrencySwap::LegCFs(bool isBase, bool inTerm) const {
    const CurrencySwapLeg& L = leg(isBase);
    const std::vector<double> flows = L.CFs();
    const std::vector<Date> dates = L.CFDates();
    if (flows.size() != dates.size()) KEZ_FAIL("CFs & CFDates size not same!");
    const bool toTerm = isBase && inTerm, toBase = !isBase && !inTerm;
    std::vector<double> out(flows.size());
    for (std::size_t i = 0; i < flows.size(); ++i) {
        double factor = 1.0;
        if (toTerm || toBase) {
            // Without a curve the final rate goes to every flow dated exactly at maturity, and the
            // initial rate to all others.
            const double r = m_fxForwardPointsCurve ? m_fxForwardPointsCurve->FXForwardOutright(dates[i], kXccyMid)
                                                    : (dates[i] == m_maturityDate ? m_finalFxRate : m_fxRate);
            factor = toTerm ? r : 1.0 / r;
        }
        out[i] = flows[i] * factor;
    }
    return out;
}

std::vector<double> XCurrencySwap::LegDiscountFactorsUnadjusted(bool isBase) const {
    // A leg that was not adjusted already has its plain factors, so the rebuild is skipped.
    if (m_collateralLeg != (isBase ? 1 : 2)) return LegDiscountFactorVector(isBase);
    // The empty discount pointer sends the rebuilt leg back to the template's own curve.
    // Everything else matches the constructor's call, so the factors line up one for one with the
    // adjusted ones.
    const CurrencySwapLegPtr unadjusted =
        isBase ? BuildLeg(m_referenceDate, m_startDate, m_maturityDate, m_rollDate, m_notional, m_payReceive,
                          m_baseLegTemplate, m_initialExchange, m_finalExchange, YieldCurvePtr())
               : BuildLeg(m_referenceDate, m_startDate, m_maturityDate, m_rollDate, m_notional * m_fxRate,
                          opposite(m_payReceive), m_termLegTemplate, m_initialExchange, m_finalExchange,
                          YieldCurvePtr());
    return unadjusted->DiscountFactors();
}

// Shows what the collateral adjustment did to each factor. A leg without an adjustment gives
// ratios of 1.
std::vector<double> XCurrencySwap::LegAdjustmentFactors(bool isBase) const {
    const std::vector<double> a = LegDiscountFactorVector(isBase);
    const std::vector<double> u = LegDiscountFactorsUnadjusted(isBase);
    const std::size_t n = std::min(a.size(), u.size());
    std::vector<double> out(n);
    // In the earlier example 0.9330 / 0.95 = 0.982, which is spot over forward, 1.10 / 1.12. A
    // factor too close to zero to divide by reports 1.0, meaning no adjustment.
    for (std::size_t i = 0; i < n; ++i) out[i] = u[i] > 1e-15 ? a[i] / u[i] : 1.0;
    return out;
}

} // namespace kez
