#pragma once

// The Python metric-adapter classes of rate positions: vanilla, cross-currency and basis swaps. The
// two swaps wrap a product that Python built (sharing it with its wrapper, so dropping the wrapper
// leaves the adapter whole); the basis swap builds its product from texts and numbers, with the
// defaults its constructor states.

#include "metrics/framework/MAdapterFacade.hpp"

#include "kez/metrics/rates/BasisSwapAdapter.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"
#include "kez/metrics/rates/XCurrencySwapAdapter.hpp"

namespace kez {

class MSwapPFECalculator;
class MVanillaSwap;
class MXCCYPFECalculator;
class MXCurrencySwap;

class MVanillaSwapAdapter : public AdapterFacade<metrics::VanillaSwapAdapter> {
public:
    // The wrapper's swap, shared with it.
    MVanillaSwapAdapter(MVanillaSwap* swap, const char* instrumentId = "", const char* tradeId = "");
    // The swap behind a live VanillaSwap handle, shared with its holders.
    MVanillaSwapAdapter(void* swap, const char* instrumentId = "", const char* tradeId = "");

    KEZ_FACADE_STRICT_CURVE_SETTER(SetPreviousCurve, m_core->SetPreviousCurve(curve))
    // Checks the curve and changes nothing: the swap values on its own curves.
    KEZ_FACADE_STRICT_CURVE_SETTER(setValuationCurve, m_core->setValuationCurve(curve))
    void SetCreditCurve(MCreditCurve* curve);
    void SetRecoveryRate(double rate);
    // 0.0 for a missing credit curve.
    double calculateCVA(MCreditCurve* curve, double recoveryRate);
    double calculateCVAWithPDLGD(double defaultProbability, double lossGivenDefault);
    // Shares the calculator; None changes nothing.
    void setPFECalculator(MSwapPFECalculator* calculator);
};

class MXCurrencySwapAdapter : public AdapterFacade<metrics::XCurrencySwapAdapter> {
public:
    // The wrapper's swap, shared with it.
    MXCurrencySwapAdapter(MXCurrencySwap* swap, const char* instrumentId = "", const char* tradeId = "",
                          const char* portfolioKey = "");
    // A copy of the swap behind a live XCurrencySwap handle (a bare handle keeps nothing alive).
    MXCurrencySwapAdapter(void* swap, const char* instrumentId = "", const char* tradeId = "",
                          const char* portfolioKey = "");

    void SetCreditCurve(MCreditCurve* curve);
    void SetRecoveryRate(double rate);
    void setPFECalculator(MXCCYPFECalculator* calculator);
    void setResultTermCurrency(bool flag);
};

class MBasisSwapAdapter : public AdapterFacade<metrics::BasisSwapAdapter> {
public:
    MBasisSwapAdapter(const char* referenceDate, const char* startDate, const char* endDate, double notional,
                      double baseLegMargin, double termLegMargin, const char* instrumentId = "",
                      const char* tradeId = "", const char* portfolioKey = "", const char* currency = "CNY",
                      const char* dayCount = "Act365Fixed", const char* baseLegFrequency = "Quarterly",
                      const char* termLegFrequency = "Quarterly", MCalendar* calendar = nullptr);

    KEZ_FACADE_LENIENT_CURVE_SETTER(SetPreviousCurve, m_core->SetPreviousCurve(curve))
    KEZ_FACADE_LENIENT_CURVE_SETTER(setBaseLegDiscountCurve, m_core->setBaseLegDiscountCurve(curve))
    KEZ_FACADE_LENIENT_CURVE_SETTER(setBaseLegEstimationCurve, m_core->setBaseLegEstimationCurve(curve))
    KEZ_FACADE_LENIENT_CURVE_SETTER(setTermLegDiscountCurve, m_core->setTermLegDiscountCurve(curve))
    KEZ_FACADE_LENIENT_CURVE_SETTER(setTermLegEstimationCurve, m_core->setTermLegEstimationCurve(curve))
    KEZ_FACADE_LENIENT_CURVE_SETTER(setPreviousBaseLegEstimationCurve, m_core->setPreviousBaseLegEstimationCurve(curve))
    KEZ_FACADE_LENIENT_CURVE_SETTER(setPreviousBaseLegDiscountCurve, m_core->setPreviousBaseLegDiscountCurve(curve))
    KEZ_FACADE_LENIENT_CURVE_SETTER(setPreviousTermLegEstimationCurve, m_core->setPreviousTermLegEstimationCurve(curve))
    KEZ_FACADE_LENIENT_CURVE_SETTER(setPreviousTermLegDiscountCurve, m_core->setPreviousTermLegDiscountCurve(curve))
};

} // namespace kez
