// The financing facades that wrap a product Python built: repos, loans and deposits, and total-return
// swaps. The built-product facades are in MFinancingFacadesBuilt.cpp.

#include "metrics/financing/MFinancingFacades.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>

#include "kez/bonds/BondTotalReturnSwap.hpp"
#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/bonds/TotalReturnSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/financing/BondTRSAdapter.hpp"
#include "kez/metrics/financing/TRSAdapter.hpp"
#include "kez/time/Date.hpp"
#include "BindingHelpers.hpp"
#include "bonds/MBondCurves.hpp"
#include "bonds/MFunding.hpp"
#include "bonds/MSwapProducts.hpp"
#include "curves/MCurves.hpp"

namespace kez {

namespace {
namespace financingfacades {

// A metric call of the total-return-swap facades: any failure gives an empty list.
template <class Result, class Call>
Result financingOrEmpty(Call call) {
    // Result appears only as the return type, so callers must name it; Call is deduced from the
    // lambda. The return type must be default constructible, since that value stands for a
    // failure.
    try {
        return call();
    } catch (...) {
        // Catches every C++ exception, whatever its type, and drops its message. An empty list can
        // therefore mean either that there was nothing to report or that the calculation threw.
        return Result();
    }
}

using FinancingMetricList = std::vector<metrics::MetricResult>;
using FinancingCashFlowLegs = std::vector<std::vector<metrics::CashFlow>>;

} // namespace financingfacades
} // namespace

using namespace financingfacades;

// ---------------------------------------------------------------- repo

namespace {
namespace MFinancingFacades {

// Runs inside the constructor's initializer list, so a throw here ends construction before the
// core adapter exists. The null test has to come first, as the next check calls through the
// pointer. The returned copy is a further owner of the product, which is what lets the adapter
// outlive the Python wrapper.
boost::shared_ptr<RepurchaseProduct> repoOfWrapper(MRepurchaseProduct* repo) {
    if (repo == nullptr) throw std::invalid_argument("MRepurchaseProduct pointer is null");
    if (!repo->sharedProduct()) throw std::invalid_argument("MRepurchaseProduct::getHandler() returned null pointer");
    return repo->sharedProduct();
}

// Follows the same order as repoOfWrapper: wrapper first, then its product, then a shared copy for
// the adapter.
boost::shared_ptr<LoanAndDepos> loanOfWrapper(MLoanAndDepos* loan) {
    if (loan == nullptr) throw std::invalid_argument("MLoanAndDepos pointer is null");
    if (!loan->sharedProduct()) throw std::invalid_argument("MLoanAndDepos::getHandler() returned null pointer");
    return loan->sharedProduct();
}

} // namespace MFinancingFacades
} // namespace

// The facade takes no portfolio key, so the core adapter receives an empty one.
MRepoAdapter::MRepoAdapter(MRepurchaseProduct* repo, const char* instrumentId, const char* tradeId)
    : AdapterFacade(boost::make_shared<metrics::RepoAdapter>(MFinancingFacades::repoOfWrapper(repo),
                                                             facade::textOf(instrumentId), facade::textOf(tradeId),
                                                             std::string())) {}

// The rate is handed on as given; no sign or range is checked at this level.
void MRepoAdapter::SetPreviousRepoRate(double rate) { m_core->SetPreviousRepoRate(rate); }

// ---------------------------------------------------------------- loan and deposit

MLoanAndDeposAdapter::MLoanAndDeposAdapter(MLoanAndDepos* loanAndDepos, const char* instrumentId, const char* tradeId,
                                           const char* portfolioKey, const char* currency)
    : AdapterFacade(boost::make_shared<metrics::LoanAndDeposAdapter>(
          MFinancingFacades::loanOfWrapper(loanAndDepos), facade::textOf(instrumentId), facade::textOf(tradeId),
          facade::textOf(portfolioKey), currency == nullptr ? std::string("CNY") : std::string(currency))) {}

// ---------------------------------------------------------------- MTRSAdapter

MTRSAdapter::MTRSAdapter(MTotalReturnSwap* trs, const char* instrumentId, const char* tradeId, const char* portfolioKey)
    : AdapterFacade(nullptr) {
    // The base starts with an empty core because these checks are statements and cannot run in the
    // initializer list. The core is set last, once the swap is known to exist.
    if (trs == nullptr) throw std::invalid_argument("MTotalReturnSwap pointer is null");
    // The get() call yields a shared pointer here, not a raw one, so this copy keeps the swap
    // alive independently of the wrapper.
    boost::shared_ptr<TotalReturnSwap> swap = trs->getTrsSharedPtr().get();
    if (!swap) throw std::invalid_argument("MTotalReturnSwap has no valid TotalReturnSwap");
    m_core.reset(new metrics::TRSAdapter(swap, facade::textOf(instrumentId), facade::textOf(tradeId),
                                         facade::textOf(portfolioKey)));
}

// Overload for an untyped handle. The pointer says nothing about what it refers to, so
// facade::sharedSwap does the lookup, given both the product type and its wrapper type, and
// returns a shared swap for the same construction as above.
MTRSAdapter::MTRSAdapter(void* trs, const char* instrumentId, const char* tradeId, const char* portfolioKey)
    : AdapterFacade(nullptr) {
    boost::shared_ptr<TotalReturnSwap> swap = facade::sharedSwap<TotalReturnSwap, MTotalReturnSwap>(
        trs, "TotalReturnSwap pointer is null", "MTRSAdapter (trs)", "TotalReturnSwap");
    m_core.reset(new metrics::TRSAdapter(swap, facade::textOf(instrumentId), facade::textOf(tradeId),
                                         facade::textOf(portfolioKey)));
}

// The lambda captures by reference, which is sound because financingOrEmpty runs it before
// returning and does not keep it. The other metric methods follow the same pattern, so an
// exception from the core does not reach the caller.
FinancingMetricList MTRSAdapter::calculateValuationMetrics() {
    return financingOrEmpty<FinancingMetricList>([&] { return m_core->calculateValuationMetrics(); });
}
FinancingMetricList MTRSAdapter::calculateRiskMetrics() {
    return financingOrEmpty<FinancingMetricList>([&] { return m_core->calculateRiskMetrics(); });
}
FinancingMetricList MTRSAdapter::calculateAttributionMetrics() {
    return financingOrEmpty<FinancingMetricList>([&] { return m_core->calculateAttributionMetrics(); });
}
FinancingMetricList MTRSAdapter::calculateCarryMetrics() {
    return financingOrEmpty<FinancingMetricList>([&] { return m_core->calculateCarryMetrics(); });
}
// The outer vector holds the legs and the inner ones their cash flows; on failure there are no
// legs at all, rather than empty ones. Code that indexes a leg must check the size first.
FinancingCashFlowLegs MTRSAdapter::calculateCashflows(bool option) {
    return financingOrEmpty<FinancingCashFlowLegs>([&] { return m_core->calculateCashflows(option); });
}

// The core adapter keeps the curve itself, shared with its wrapper.
#define FINANCING_FACADES_SHARED_SETTER(Class, method, Wrapper)                                                        \
    void Class::method(Wrapper* curve) {                                                                               \
        facade::CurveArgument argument;                                                                                \
        if (!m_core || !facade::presentCurve(curve, argument)) return;                                                 \
        m_core->method(argument.owner);                                                                                \
    }
// Each line defines one complete overload, hence no semicolons. This one becomes
// MTRSAdapter::setDiscountCurve(MYieldCurve*), which calls m_core->setDiscountCurve with the
// curve's shared owner. The method name serves for both facade and core, so the two must stay
// spelled alike. MBondTRSAdapter has no funding lines here, since its funding setter is written by
// hand below.
FINANCING_FACADES_SHARED_SETTER(MTRSAdapter, setDiscountCurve, MYieldCurve)
FINANCING_FACADES_SHARED_SETTER(MTRSAdapter, setDiscountCurve, MSwapCurve)
FINANCING_FACADES_SHARED_SETTER(MTRSAdapter, setDiscountCurve, MBondCurve)
FINANCING_FACADES_SHARED_SETTER(MTRSAdapter, setFundingCurve, MYieldCurve)
FINANCING_FACADES_SHARED_SETTER(MTRSAdapter, setFundingCurve, MSwapCurve)
FINANCING_FACADES_SHARED_SETTER(MTRSAdapter, setFundingCurve, MBondCurve)
FINANCING_FACADES_SHARED_SETTER(MBondTRSAdapter, setDiscountCurve, MYieldCurve)
FINANCING_FACADES_SHARED_SETTER(MBondTRSAdapter, setDiscountCurve, MSwapCurve)
FINANCING_FACADES_SHARED_SETTER(MBondTRSAdapter, setDiscountCurve, MBondCurve)
#undef FINANCING_FACADES_SHARED_SETTER

void MTRSAdapter::setUnderlyingPrice(double price) { m_core->setUnderlyingPrice(price); }

// ---------------------------------------------------------------- MBondTRSAdapter

MBondTRSAdapter::MBondTRSAdapter(MBondTRS* bondTrs, const char* instrumentId, const char* tradeId,
                                 const char* portfolioKey)
    : AdapterFacade(nullptr) {
    if (bondTrs == nullptr) throw std::invalid_argument("MBondTRS pointer is null");
    // Unlike MTRSAdapter, this facade keeps its own reference to the swap, because the clean price
    // and the valuation date are later written to the swap directly.
    m_swap = bondTrs->getBondTrsSharedPtr().get();
    if (!m_swap) throw std::invalid_argument("MBondTRS has no valid BondTotalReturnSwap");
    // The adapter gets the same shared swap as m_swap, not a second one, so later writes through
    // m_swap act on the object that was handed to the adapter.
    m_core.reset(new metrics::BondTRSAdapter(m_swap, facade::textOf(instrumentId), facade::textOf(tradeId),
                                             facade::textOf(portfolioKey)));
}

// The swap goes before the adapter.
MBondTRSAdapter::~MBondTRSAdapter() {
    // Each reset drops only a reference held by this facade; a swap still held by its Python
    // wrapper lives on.
    m_swap.reset();
    m_core.reset();
}

// Failures are turned into an empty list exactly as in MTRSAdapter, and likewise for the metric
// methods that follow.
FinancingMetricList MBondTRSAdapter::calculateValuationMetrics() {
    return financingOrEmpty<FinancingMetricList>([&] { return m_core->calculateValuationMetrics(); });
}
FinancingMetricList MBondTRSAdapter::calculateRiskMetrics() {
    return financingOrEmpty<FinancingMetricList>([&] { return m_core->calculateRiskMetrics(); });
}
FinancingMetricList MBondTRSAdapter::calculateAttributionMetrics() {
    return financingOrEmpty<FinancingMetricList>([&] { return m_core->calculateAttributionMetrics(); });
}
FinancingMetricList MBondTRSAdapter::calculateCarryMetrics() {
    return financingOrEmpty<FinancingMetricList>([&] { return m_core->calculateCarryMetrics(); });
}
FinancingCashFlowLegs MBondTRSAdapter::calculateCashflows(bool option) {
    return financingOrEmpty<FinancingCashFlowLegs>([&] { return m_core->calculateCashflows(option); });
}

// The empty body ignores its argument, so null and a real curve have the same effect: none.
void MBondTRSAdapter::setFundingCurve(MYieldCurve*) {}

// The price goes to the swap and not to the core adapter. The swap is shared with the wrapper it
// came from, so the change is visible there too.
void MBondTRSAdapter::setCurrentCleanPrice(double price) {
    if (m_swap) m_swap->setCurrentCleanPrice(price);
}

// This figure belongs to the adapter, not to the swap, so it goes to the core alone.
void MBondTRSAdapter::setPrevPV(double pv) { m_core->setPrevPV(pv); }

void MBondTRSAdapter::setValuationDate(const char* date) {
    // A null or empty date leaves the current valuation date in place instead of setting a null
    // one.
    if (!m_core || !m_swap || date == nullptr || *date == '\0') return;
    // Parsed once, before either object is touched: if the text makes Date throw, swap and adapter
    // both keep their former date. The two writes below then give them the same day, and a change
    // that updates only one would let them drift apart.
    const Date valuation{std::string(date)};
    m_swap->setValuationDate(valuation);
    m_core->setValuationDate(valuation);
}

} // namespace kez
