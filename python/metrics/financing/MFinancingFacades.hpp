#pragma once

// The Python metric-adapter classes of financing positions: repos, loans and deposits, FRAs, discount
// diros, diro repos, bond and commodity lending, and total-return swaps. The repo, loan and swap
// facades wrap a product that Python built (sharing it with its wrapper, so dropping the wrapper
// leaves the adapter whole); the others build their product or their terms from texts and numbers,
// with the defaults each constructor states. The total-return-swap adapters keep the curves they are
// given, so their facades keep those curves' owners.

#include <boost/shared_ptr.hpp>

#include <vector>

#include "metrics/framework/MAdapterFacade.hpp"

#include "kez/metrics/financing/BondLendingAdapter.hpp"
#include "kez/metrics/financing/CommodityLendingAdapter.hpp"
#include "kez/metrics/financing/DiroDiscountAdapter.hpp"
#include "kez/metrics/financing/DiroRepoAdapter.hpp"
#include "kez/metrics/financing/FRAAdapter.hpp"
#include "kez/metrics/financing/LoanAndDeposAdapter.hpp"
#include "kez/metrics/financing/RepoAdapter.hpp"

namespace kez {

class BondTotalReturnSwap;
class MBondTRS;
class MLoanAndDepos;
class MRepurchaseProduct;
class MTotalReturnSwap;

namespace metrics {
class BondTRSAdapter;
class TRSAdapter;
} // namespace metrics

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

class MFRAAdapter : public AdapterFacade<metrics::FRAAdapter> {
public:
    MFRAAdapter(const char* referenceDate, const char* startDate, const char* endDate, double notional, double fraRate,
                const char* instrumentId = "", const char* tradeId = "", const char* portfolioKey = "",
                const char* currency = "CNY", const char* dayCount = "Act365Fixed", const char* tenor = "3M",
                MCalendar* calendar = nullptr);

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

// Metric lists never raise (a failure gives an empty list); curve setters ignore None, refuse a
// wrapper without a curve and share the curve with its wrapper.
class MTRSAdapter : public AdapterFacade<metrics::TRSAdapter> {
public:
    MTRSAdapter(MTotalReturnSwap* trs, const char* instrumentId = nullptr, const char* tradeId = nullptr,
                const char* portfolioKey = nullptr);
    // A TotalReturnSwap handle (MTotalReturnSwap.getHandler()).
    MTRSAdapter(void* trs, const char* instrumentId = nullptr, const char* tradeId = nullptr,
                const char* portfolioKey = nullptr);

    std::vector<metrics::MetricResult> calculateValuationMetrics();
    std::vector<metrics::MetricResult> calculateRiskMetrics();
    std::vector<metrics::MetricResult> calculateAttributionMetrics();
    std::vector<metrics::MetricResult> calculateCarryMetrics();
    std::vector<std::vector<metrics::CashFlow>> calculateCashflows(bool option = false);

    void setDiscountCurve(MYieldCurve* curve);
    void setDiscountCurve(MSwapCurve* curve);
    void setDiscountCurve(MBondCurve* curve);
    void setFundingCurve(MYieldCurve* curve);
    void setFundingCurve(MSwapCurve* curve);
    void setFundingCurve(MBondCurve* curve);
    void setUnderlyingPrice(double price);
};

class MBondTRSAdapter : public AdapterFacade<metrics::BondTRSAdapter> {
public:
    MBondTRSAdapter(MBondTRS* bondTrs, const char* instrumentId = nullptr, const char* tradeId = nullptr,
                    const char* portfolioKey = nullptr);
    ~MBondTRSAdapter() override;

    std::vector<metrics::MetricResult> calculateValuationMetrics();
    std::vector<metrics::MetricResult> calculateRiskMetrics();
    std::vector<metrics::MetricResult> calculateAttributionMetrics();
    std::vector<metrics::MetricResult> calculateCarryMetrics();
    std::vector<std::vector<metrics::CashFlow>> calculateCashflows(bool option = false);

    void setDiscountCurve(MYieldCurve* curve);
    void setDiscountCurve(MSwapCurve* curve);
    void setDiscountCurve(MBondCurve* curve);
    // Kept for callers that set one; the bond swap funds at its own rate.
    void setFundingCurve(MYieldCurve* curve);
    void setCurrentCleanPrice(double price);
    void setPrevPV(double pv);
    void setValuationDate(const char* date);

private:
    boost::shared_ptr<BondTotalReturnSwap> m_swap;
};

} // namespace kez
