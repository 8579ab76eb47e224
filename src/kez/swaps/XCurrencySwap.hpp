#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/swaps/CurrencySwapLeg.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// A swap of two currency legs: the base leg on a notional in base currency, the term leg on that
// notional converted at the FX rate (term units per base unit), in the opposite direction. Both
// legs are built once, from their templates, at construction; every result reads them and
// converts between the currencies: swap totals at the one FX rate, per-period vectors at
// per-period rates from the forward-points curve, or from the FX rate and the final FX rate.
//
// A floating template carrying a collateral curve (FX forward points) is discounted on a curve
// derived from its own discount curve and the collateral forwards; when both legs carry one, the
// term leg's wins.
//
// inTermCurrency asks for a result in term currency when true, in base currency when false.
// NPV and Premium record the last value; one swap, one thread for those two.
class XCurrencySwap {
public:
    XCurrencySwap(const Date& referenceDate, const Date& startDate, const Date& maturityDate, const Date& rollDate,
                  double notional, const CurrencySwapLeg& baseLeg, const CurrencySwapLeg& termLeg, int payReceive,
                  double fxRate, const FXForwardPointsCurve& fxForwardPointsCurve, bool initialExchange,
                  bool finalExchange);
    // A final FX rate of 0 means the FX rate.
    XCurrencySwap(const Date& referenceDate, const Date& startDate, const Date& maturityDate, const Date& rollDate,
                  double notional, const CurrencySwapLeg& baseLeg, const CurrencySwapLeg& termLeg, int payReceive,
                  double fxRate, bool initialExchange, bool finalExchange, double finalFxRate);
    // The roll date is the start date.
    XCurrencySwap(const Date& referenceDate, const Date& startDate, const Date& maturityDate, double notional,
                  const CurrencySwapLeg& baseLeg, const CurrencySwapLeg& termLeg, int payReceive, double fxRate,
                  const FXForwardPointsCurve& fxForwardPointsCurve, bool initialExchange, bool finalExchange);
    XCurrencySwap(const Date& referenceDate, const Date& startDate, const Date& maturityDate, double notional,
                  const CurrencySwapLeg& baseLeg, const CurrencySwapLeg& termLeg, int payReceive, double fxRate,
                  bool initialExchange, bool finalExchange, double finalFxRate);

    XCurrencySwap(const XCurrencySwap&) = default;
    XCurrencySwap& operator=(const XCurrencySwap&) = delete;

    // --- Swap totals ---
    double NPV(bool inTermCurrency);
    // The value per unit of base notional (not per cent), in either currency.
    double Premium(bool inTermCurrency);
    double Accrued(bool inTermCurrency) const;
    double MarketValue(bool inTermCurrency) const;
    // The two legs' durations added, unconverted.
    double Duration() const;
    double MDuration() const { return 0.0; }
    // The base leg's DV01 per basis point.
    double DV01(bool inTermCurrency) const;
    // The term leg's annuity per basis point.
    double LegPV01(bool inTermCurrency) const;
    // termLeg true selects the term leg (the per-leg operations below take true for the base leg).
    double AnnuityBp(bool termLeg, bool inTermCurrency) const;
    // Fixed legs' annuities per basis point, signed by direction; floating legs add nothing.
    double PV01() const;
    // The fixed rate of the selected leg (base when baseLeg) that values the swap at 0 in that
    // leg's currency; zeroOtherLeg prices the other leg without coupon or margin.
    double ParCoupon(bool baseLeg, bool zeroOtherLeg) const;
    // The margin of the selected floating leg that values the swap at 0.
    double ParSpread(bool baseLeg, bool zeroOtherLeg) const;
    // The value on the given curves at the given FX rate; 0 when a curve is missing.
    double NPVWithCurves(const YieldCurvePtr& baseEstimationCurve, const YieldCurvePtr& baseDiscountCurve,
                         const YieldCurvePtr& termEstimationCurve, const YieldCurvePtr& termDiscountCurve,
                         double fxRate, bool inTermCurrency) const;
    // Copies of the templates' curves (never a collateral-adjusted one).
    YieldCurvePtr BaseLegDiscountCurve() const;
    YieldCurvePtr BaseLegEstimationCurve() const;
    YieldCurvePtr TermLegDiscountCurve() const;
    YieldCurvePtr TermLegEstimationCurve() const;
    Date MaturityDate() const { return m_maturityDate; }

    // --- One leg (isBase true: the base leg) ---
    std::vector<std::int32_t> LegAccrDays(bool isBase) const;
    std::vector<Date> LegAccrStartDates(bool isBase) const;
    std::vector<Date> LegAccrEndDates(bool isBase) const;
    std::vector<double> LegAccrRates(bool isBase) const;
    std::vector<double> LegAccrYearFrac(bool isBase) const;
    std::vector<double> LegNotionals(bool isBase) const;
    std::vector<Date> LegPaymentDates(bool isBase) const;
    std::vector<double> LegPaymentDateYearFracs(bool isBase) const;
    std::vector<double> LegDiscountFactorVector(bool isBase) const;

    double LegAnnuity(bool isBase, bool inTermCurrency) const;
    double LegCumCF(bool isBase, bool inTermCurrency) const;
    double LegMarketValue(bool isBase, bool inTermCurrency) const;
    double LegNPV(bool isBase, bool inTermCurrency) const;
    double LegPremium(bool isBase, bool inTermCurrency) const;

    // The factor from the leg's currency to the asked one, per payment date.
    std::vector<double> LegFxRates(bool isBase, bool inTermCurrency) const;
    std::vector<double> LegPVs(bool isBase, bool inTermCurrency) const;
    std::vector<double> LegPayments(bool isBase, bool inTermCurrency) const;
    std::vector<double> LegCumPVs(bool isBase, bool inTermCurrency) const;
    // Interest payments line up with the last payment dates.
    std::vector<double> LegInterestPayments(bool isBase, bool inTermCurrency) const;
    std::vector<double> LegCFs(bool isBase, bool inTermCurrency) const;

    // The leg's discount factors without the collateral adjustment, and adjusted / unadjusted.
    std::vector<double> LegDiscountFactorsUnadjusted(bool isBase) const;
    std::vector<double> LegAdjustmentFactors(bool isBase) const;

    // --- Building blocks, shared with the par and per-leg operations ---
    static CurrencySwapLegPtr BuildLeg(const Date& referenceDate, const Date& startDate, const Date& maturityDate,
                                       const Date& rollDate, double notional, int payReceive,
                                       const CurrencySwapLeg& legTemplate, bool initialExchange, bool finalExchange,
                                       const YieldCurvePtr& adjustedDiscountCurve);
    // A null curve leaves the template's curve in place.
    static CurrencySwapLegPtr BuildLegWithCurves(const Date& referenceDate, const Date& startDate,
                                                 const Date& maturityDate, const Date& rollDate, double notional,
                                                 int payReceive, const CurrencySwapLeg& legTemplate,
                                                 bool initialExchange, bool finalExchange,
                                                 const YieldCurvePtr& estimationCurve,
                                                 const YieldCurvePtr& discountCurve);
    static CurrencySwapLeg ZeroCouponTemplate(const CurrencySwapLeg& legTemplate);
    static CurrencySwapLeg ZeroMarginTemplate(const CurrencySwapLeg& legTemplate, double margin);

    double m_lastNpv = 0.0;
    double m_notional = 0.0;
    Date m_referenceDate;
    // Set to the null date here; read by the credit-exposure users of the swap only.
    Date m_exposureStartDate;
    Date m_startDate;
    Date m_maturityDate;
    Date m_rollDate;
    CurrencySwapLeg m_baseLegTemplate;
    CurrencySwapLeg m_termLegTemplate;
    CurrencySwapLegPtr m_pricedBaseLeg;
    CurrencySwapLegPtr m_pricedTermLeg;
    double m_fxRate = 0.0;
    FXForwardPointsCurvePtr m_fxForwardPointsCurve;
    FXForwardPointsCurvePtr m_collateralFxCurve;
    bool m_collateralFlag = true;
    // 0 none, 1 base, 2 term.
    std::int32_t m_collateralLeg = 0;
    YieldCurvePtr m_baseAdjustedDiscountCurve;
    YieldCurvePtr m_termAdjustedDiscountCurve;
    double m_finalFxRate = 0.0;
    bool m_initialExchange = false;
    bool m_finalExchange = false;
    std::int32_t m_payReceive = 0;

private:
    XCurrencySwap(const Date& referenceDate, const Date& startDate, const Date& maturityDate, const Date& rollDate,
                  double notional, const CurrencySwapLeg& baseLeg, const CurrencySwapLeg& termLeg, int payReceive,
                  double fxRate, const FXForwardPointsCurve* fxForwardPointsCurve, bool initialExchange,
                  bool finalExchange, double finalFxRate);
    YieldCurvePtr collateralAdjustedCurve(const CurrencySwapLeg& legTemplate) const;
    const CurrencySwapLeg& leg(bool isBase) const;
    double convert(double base, double term, bool inTermCurrency) const;
    double convertLeg(double value, bool isBase, bool inTermCurrency) const;
    double parValue(bool baseLeg, const CurrencySwapLeg& baseTemplate, const CurrencySwapLeg& termTemplate,
                    double* annuity, int* sign) const;
};

using XCurrencySwapPtr = boost::shared_ptr<XCurrencySwap>;

} // namespace kez
