#pragma once

// The Python metric-adapter classes of rate and financing positions: vanilla, cross-currency and
// basis swaps, FRAs, repos, loans and deposits, discount diros, diro repos, bond and commodity
// lending. Four wrap a product that Python built (sharing it with its wrapper, so dropping the
// wrapper leaves the adapter whole); the others build their product or their terms from texts and
// numbers, with the defaults each constructor states.

#include "metrics/framework/MAdapterFacade.hpp"

#include "kez/metrics/financing/BondLendingAdapter.hpp"
#include "kez/metrics/financing/CommodityLendingAdapter.hpp"
#include "kez/metrics/financing/DiroDiscountAdapter.hpp"
#include "kez/metrics/financing/DiroRepoAdapter.hpp"
#include "kez/metrics/financing/FRAAdapter.hpp"
#include "kez/metrics/financing/LoanAndDeposAdapter.hpp"
#include "kez/metrics/financing/RepoAdapter.hpp"
#include "kez/metrics/rates/BasisSwapAdapter.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"
#include "kez/metrics/rates/XCurrencySwapAdapter.hpp"

namespace kez {

class MLoanAndDepos;
class MRepurchaseProduct;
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

class MRepoAdapter : public AdapterFacade<metrics::RepoAdapter> {
public:
    MRepoAdapter(MRepurchaseProduct* repo, const char* instrumentId = "", const char* tradeId = "");

    KEZ_FACADE_STRICT_CURVE_SETTER(SetRepoCurve, m_core->SetRepoCurve(curve))
    KEZ_FACADE_STRICT_CURVE_SETTER(SetCollateralCurve, m_core->SetCollateralCurve(curve))
    KEZ_FACADE_STRICT_CURVE_SETTER(setValuationCurve, m_core->setValuationCurve(curve))
    void SetPreviousRepoRate(double rate);
};

class MLoanAndDeposAdapter : public AdapterFacade<metrics::LoanAndDeposAdapter> {
public:
    MLoanAndDeposAdapter(MLoanAndDepos* loanAndDepos, const char* instrumentId = "", const char* tradeId = "",
                         const char* portfolioKey = "", const char* currency = "CNY");

    KEZ_FACADE_STRICT_CURVE_SETTER(SetPreviousCurve, m_core->SetPreviousCurve(curve))
    KEZ_FACADE_STRICT_CURVE_SETTER(setValuationCurve, m_core->setValuationCurve(curve))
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
};

class MFRAAdapter : public AdapterFacade<metrics::FRAAdapter> {
public:
    MFRAAdapter(const char* referenceDate, const char* startDate, const char* endDate, double notional,
                double fraRate, const char* instrumentId = "", const char* tradeId = "",
                const char* portfolioKey = "", const char* currency = "CNY", const char* dayCount = "Act365Fixed",
                const char* tenor = "3M", MCalendar* calendar = nullptr);

    KEZ_FACADE_STRICT_CURVE_SETTER(SetPreviousCurve, m_core->SetPreviousCurve(curve))
    // The curve serves as both estimation and discount curve.
    KEZ_FACADE_STRICT_CURVE_SETTER(setValuationCurve, {
        m_core->setEstimationCurve(curve);
        m_core->setDiscountCurve(curve);
    })
};

class MDiroDiscountAdapter : public AdapterFacade<metrics::DiroDiscountAdapter> {
public:
    MDiroDiscountAdapter(const char* valuationDate, const char* startDate, const char* maturityDate,
                         double faceNotional, const char* instrumentId = "", const char* tradeId = "",
                         const char* portfolioKey = "", const char* currency = "CNY");

    KEZ_FACADE_STRICT_CURVE_SETTER(SetPreviousCurve, m_core->SetPreviousCurve(curve))
    KEZ_FACADE_STRICT_CURVE_SETTER(setValuationCurve, m_core->setValuationCurve(curve))
};

class MDiroRepoAdapter : public AdapterFacade<metrics::DiroRepoAdapter> {
public:
    MDiroRepoAdapter(const char* valuationDate, const char* repoStartDate, const char* repoEndDate, double notional,
                     double repoRate, const char* diroMaturityDate, double diroFaceAmount,
                     const char* instrumentId = "", const char* tradeId = "", const char* portfolioKey = "",
                     const char* currency = "CNY", const char* direction = "Repo");

    KEZ_FACADE_STRICT_CURVE_SETTER(SetPreviousCurve, m_core->SetPreviousCurve(curve))
    KEZ_FACADE_STRICT_CURVE_SETTER(setDiscountCurve, m_core->setDiscountCurve(curve))
    KEZ_FACADE_STRICT_CURVE_SETTER(setDiroCurve, m_core->setDiroCurve(curve))
};

class MBondLendingAdapter : public AdapterFacade<metrics::BondLendingAdapter> {
public:
    MBondLendingAdapter(const char* bondIssueDate, const char* lendingStartDate, const char* lendingEndDate,
                        const char* bondMaturityDate, double couponRate, int couponFrequency, double notional,
                        double lendingFeeRate, double bondPrice, const char* instrumentId = "",
                        const char* tradeId = "", const char* portfolioKey = "", const char* currency = "CNY");

    KEZ_FACADE_STRICT_CURVE_SETTER(SetPreviousCurve, m_core->SetPreviousCurve(curve))
    KEZ_FACADE_STRICT_CURVE_SETTER(setDiscountCurve, m_core->setDiscountCurve(curve))
    KEZ_FACADE_STRICT_CURVE_SETTER(setValuationCurve, m_core->setValuationCurve(curve))
};

class MCommodityLendingAdapter : public AdapterFacade<metrics::CommodityLendingAdapter> {
public:
    MCommodityLendingAdapter(const char* commodity, const char* tradeDate, const char* lendingStartDate,
                             const char* lendingEndDate, double quantity, double lendingFeeRate, double unitPrice,
                             const char* instrumentId = "", const char* tradeId = "", const char* portfolioKey = "",
                             const char* currency = "CNY");

    KEZ_FACADE_STRICT_CURVE_SETTER(SetPreviousCurve, m_core->SetPreviousCurve(curve))
    KEZ_FACADE_STRICT_CURVE_SETTER(setDiscountCurve, m_core->setDiscountCurve(curve))
    // A price that is not a finite number above 0 raises ValueError naming `price`.
    void setCommodityPrice(double price);
};

} // namespace kez
