// The portfolio classes of Python: the core portfolio adapters and hierarchy (BondPortfolioAdapter ...
// RatePortfolioAdapter, HierarchicalPortfolioManager, PortfolioGroup) with their list and map
// classes, and the M-classes over them (MBondPortfolioAdapter ... MRatePortfolioAdapter,
// MHierarchicalPortfolioManager) with their list classes.
//
// Ownership: portfolios share their members and the manager shares its portfolios. A core adapter
// object given from Python stays alive as long as a portfolio holds it (the portfolio keeps a
// reference to the Python object); an adapter M-class gives the portfolio its core adapter with
// everything that adapter needs; portfolio objects of either kind are shared through their own
// shared pointers.

%include "metrics/framework/kezFacadeCommon.i"

%{
#include <Python.h>

#include "curves/MCurves.hpp"
#include "metrics/portfolio/MPortfolioFacades.hpp"
#include "kez/metrics/bonds/BondFutureAdapter.hpp"
#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/options/CommodityOptionAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"
#include "kez/metrics/options/EquityOptionAdapter.hpp"
#include "kez/metrics/financing/FRAAdapter.hpp"
#include "kez/metrics/fx/FXForwardSwapAdapter.hpp"
#include "kez/metrics/fx/FXNDFAdapter.hpp"
#include "kez/metrics/options/FXOptionsAdapter.hpp"
#include "kez/metrics/portfolio/PortfolioGroup.hpp"
#include "kez/metrics/financing/RepoAdapter.hpp"
#include "kez/metrics/financing/TRSAdapter.hpp"
#include "kez/metrics/rates/BasisSwapAdapter.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"

// A core adapter object of Python handed to a portfolio: the portfolio shares it by holding a
// reference to the Python object, released (under the interpreter lock) when the last holder goes.
template <class T>
boost::shared_ptr<T> kezPortfolioKeptMember(T* adapter, PyObject* owner) {
    Py_INCREF(owner);
    return boost::shared_ptr<T>(adapter, [owner](T*) {
        if (!Py_IsInitialized()) return;
        const PyGILState_STATE state = PyGILState_Ensure();
        Py_DECREF(owner);
        PyGILState_Release(state);
    });
}
%}

%include "boost_shared_ptr.i"

// Core adapter arguments of the portfolios: None gives a null member (ignored by the portfolio).
%define KEZ_PORTFOLIO_KEPT_MEMBER(TYPE)
%typemap(in) const boost::shared_ptr<TYPE>& (boost::shared_ptr<TYPE> kept) {
    if ($input != Py_None) {
        void* raw = 0;
        const int res = SWIG_ConvertPtr($input, &raw, $descriptor(TYPE*), 0);
        if (!SWIG_IsOK(res)) {
            SWIG_exception_fail(SWIG_ArgError(res), "in method '$symname', argument $argnum of type '" #TYPE "'");
        }
        if (raw != 0) kept = kezPortfolioKeptMember(static_cast<TYPE*>(raw), $input);
    }
    $1 = &kept;
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER) const boost::shared_ptr<TYPE>& {
    $1 = $input == Py_None || SWIG_IsOK(SWIG_ConvertPtr($input, 0, $descriptor(TYPE*), SWIG_POINTER_NO_NULL)) ? 1 : 0;
}
%enddef
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::BondAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::EquitySpotAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::FXNDFAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::FXForwardSwapAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::FundAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::EquityFutureAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::CommodityFutureAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::FXOptionsAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::CommodityOptionAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::EquityOptionAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::VanillaSwapAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::TRSAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::RepoAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::FRAAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::BondFutureAdapter)
KEZ_PORTFOLIO_KEPT_MEMBER(kez::metrics::BasisSwapAdapter)

%shared_ptr(kez::metrics::BondPortfolioAdapter)
%shared_ptr(kez::metrics::EquityPortfolioAdapter)
%shared_ptr(kez::metrics::FXPortfolioAdapter)
%shared_ptr(kez::metrics::FundPortfolioAdapter)
%shared_ptr(kez::metrics::FuturePortfolioAdapter)
%shared_ptr(kez::metrics::OptionPortfolioAdapter)
%shared_ptr(kez::metrics::RatePortfolioAdapter)
%shared_ptr(kez::metrics::HierarchicalPortfolioManager)
%shared_ptr(kez::metrics::PortfolioGroup)
%shared_ptr(kez::MBondPortfolioAdapter)
%shared_ptr(kez::MEquityPortfolioAdapter)
%shared_ptr(kez::MFXPortfolioAdapter)
%shared_ptr(kez::MFundPortfolioAdapter)
%shared_ptr(kez::MFuturePortfolioAdapter)
%shared_ptr(kez::MOptionPortfolioAdapter)
%shared_ptr(kez::MRatePortfolioAdapter)

// ---------------------------------------------------------------------------------------------
// Records of the attributions.

%feature("docstring") kez::metrics::EquityBenchmarkPosition
"EquityBenchmarkPosition(): one sector of a Brinson benchmark: sector (text), weight (fraction of the
benchmark) and return_rate (decimal return over the period).";
namespace kez {
namespace metrics {
struct EquityBenchmarkPosition {
    std::string sector;
    double weight;
    double return_rate;
};
} // namespace metrics
} // namespace kez
%template(EquityBenchmarkPositionVector) std::vector<kez::metrics::EquityBenchmarkPosition>;

// ---------------------------------------------------------------------------------------------
// The core portfolio adapters.

%define KEZ_CORE_PORTFOLIO_COMMON(CLASS)
    CLASS();
    CLASS(const std::string& portfolioKey);
    CLASS(const std::string& portfolioKey, const std::string& portfolioName);
    std::string getPortfolioKey() const;
    std::string getPortfolioName() const;
    void setPortfolioName(const std::string& name);
    std::vector<kez::metrics::MetricResult> calculateValuationMetrics() const;
    std::vector<kez::metrics::MetricResult> calculateRiskMetrics() const;
    std::vector<kez::metrics::MetricResult> calculateAttributionMetrics() const;
    std::vector<kez::metrics::MetricResult> calculateCarryMetrics() const;
    std::map<std::string, std::vector<kez::metrics::MetricResult> > calculateMetricsByClassification(
        const std::string& dimension) const;
%enddef

%define KEZ_CORE_PORTFOLIO_DOC(CLASS, MEMBERS, ADD)
%feature("docstring") kez::metrics::CLASS
"CLASS() or CLASS(portfolio_key, portfolio_name=''): a portfolio of " MEMBERS " positions under a fixed key
with a settable name. ADD(adapter) adds a position (None is ignored; the same adapter twice counts
twice); the portfolio shares it, so dropping the Python object keeps it alive here.
calculateValuationMetrics(), calculateRiskMetrics(), calculateAttributionMetrics(),
calculateCarryMetrics() -> tuple of MetricResult: the positions' records rolled up under bucket
schema 'PORTFOLIO' by each metric's aggregation type (getMetricAggregationType); records merge when
metric, bucket, currency, unit, leg, risk factor and bump agree. Amounts (PV, MARKET_VALUE, NPV,
DV01, DELTA, CS01, the P&L and carry figures) are summed in the records' currency; a figure that no
position has (all NaN placeholders) stays NaN with the positions' flag. YIELD, the spreads, DURATION,
EFFECTIVE_DURATION, KRD and a CONVEXITY given as a ratio (years^2) are weighted averages: in a bond
book (BondPortfolioAdapter) weighted by each position's |PV| (dirty price times position, long or
short), not by the members' AGGREGATION_WEIGHT (their face); the book's AGGREGATION_WEIGHT record is
then the sum of those |PV|, so a parent weighs the book the same way. In the other books weighted by
each position's |AGGREGATION_WEIGHT| (else its positive nominals, else its positive market value). A CONVEXITY in
currency per bp^2 (swaps) is summed. Per-unit figures that no sum or average
makes (CLEAN_PRICE, DIRTY_PRICE, COUPON_RATE, REMAINING_TENOR, MARKET_PRICE, FAIR_VALUE, TRADE_PRICE,
NEXT_COUPON_DATE and the other NO_AGGREGATION metrics) are carried once, from the first position that
has them: description '<label>: <portfolio key> (Not Aggregated)', provenance DEGRADED, the detail
naming that member ('member 0 (T27)'). VAR, ES, PFE and EE of the positions need a portfolio
recalculation: their merged records hold NaN with provenance PLACEHOLDER, never 0. Then one
Metric_TRADE_COUNT record (UnitCode_COUNT) with the number of positions.
calculateMetricsByClassification(dimension) -> MetricsByClassificationMap: the valuation roll-up of
the positions sharing each non-empty classification text of the dimension, by text.";
%enddef
KEZ_CORE_PORTFOLIO_DOC(BondPortfolioAdapter, "bond (BondAdapter)", addBond)
%feature("docstring") kez::metrics::BondPortfolioAdapter::setPortfolioVaRCalculator
"setPortfolioVaRCalculator(calculator): a PortfolioBondVaRCalculator (shared with the portfolio), or None
to switch it off. With one set, calculateRiskMetrics() appends one Metric_PORTFOLIO_VAR record per
horizon of the calculator's config (tenor order), the VaR of all bonds together as of today (currency,
UnitCode_CCY, bucket labelled by the horizon), in the bonds' currency (getCurrency() of each); bonds in
several currencies give records without a currency, DEGRADED, naming the currencies. A horizon whose
VaR fails gives a NaN ERROR_FALLBACK record with the failure in provenance_detail.";
%feature("docstring") kez::metrics::BondPortfolioAdapter::setPortfolioPFECalculator
"setPortfolioPFECalculator(calculator): a PortfolioBondPFECalculator (shared with the portfolio), or None
to switch it off. With one set, calculateRiskMetrics() appends Metric_PORTFOLIO_PFE records for the
horizons 1M, 3M, 6M and 1Y, one per netting set when the calculator nets ('DEFAULT' otherwise); a
figure that fails gives a NaN ERROR_FALLBACK record with the failure in provenance_detail.";
KEZ_CORE_PORTFOLIO_DOC(EquityPortfolioAdapter, "equity spot (EquitySpotAdapter)", addStock)
KEZ_CORE_PORTFOLIO_DOC(FXPortfolioAdapter, "FX forward, swap and NDF (FXForwardSwapAdapter, FXNDFAdapter)", addFXInstrument)
KEZ_CORE_PORTFOLIO_DOC(FundPortfolioAdapter, "fund (FundAdapter)", addFund)
KEZ_CORE_PORTFOLIO_DOC(FuturePortfolioAdapter, "equity and commodity future", addFutureInstrument)
KEZ_CORE_PORTFOLIO_DOC(OptionPortfolioAdapter, "option (FXOptionsAdapter, CommodityOptionAdapter, EquityOptionAdapter)", addOption)
KEZ_CORE_PORTFOLIO_DOC(RatePortfolioAdapter, "rate (VanillaSwapAdapter, TRSAdapter, RepoAdapter, FRAAdapter, BondFutureAdapter, BasisSwapAdapter)", addRateInstrument)

namespace kez {
namespace metrics {

class BondPortfolioAdapter {
public:
    KEZ_CORE_PORTFOLIO_COMMON(BondPortfolioAdapter)
    void addBond(const boost::shared_ptr<kez::metrics::BondAdapter>& bond);
    std::size_t getBondCount() const;
    std::vector<kez::metrics::MetricResult> calculateCampisiAttribution(const CampisiMarketDataSnapshot& start,
                                                                       const CampisiMarketDataSnapshot& end,
                                                                       const std::vector<std::string>& keyTenors) const;
    // The portfolio shares the calculator, so dropping its Python object leaves the records intact.
    %extend {
        void setPortfolioVaRCalculator(const kez::MPortfolioBondVaRCalculator* calculator) {
            $self->setPortfolioVaRCalculator(calculator != nullptr ? calculator->shared()
                                                                   : std::shared_ptr<kez::metrics::PortfolioBondVaRCalculator>());
        }
        void setPortfolioPFECalculator(const kez::MPortfolioBondPFECalculator* calculator) {
            $self->setPortfolioPFECalculator(calculator != nullptr ? calculator->shared()
                                                                   : std::shared_ptr<kez::metrics::PortfolioBondPFECalculator>());
        }
    }
};

class EquityPortfolioAdapter {
public:
    KEZ_CORE_PORTFOLIO_COMMON(EquityPortfolioAdapter)
    void addStock(const boost::shared_ptr<kez::metrics::EquitySpotAdapter>& stock);
    std::size_t getStockCount() const;
    std::vector<kez::metrics::MetricResult> calculateBrinsonAttribution(
        const std::vector<kez::metrics::EquityBenchmarkPosition>& benchmark, const EquityMarketSnapshot& start,
        const EquityMarketSnapshot& end) const;
};

class FXPortfolioAdapter {
public:
    KEZ_CORE_PORTFOLIO_COMMON(FXPortfolioAdapter)
    std::size_t getInstrumentCount() const;
    %extend {
        void addFXInstrument(const boost::shared_ptr<kez::metrics::FXForwardSwapAdapter>& member) {
            $self->addFXInstrument(member);
        }
        void addFXInstrument(const boost::shared_ptr<kez::metrics::FXNDFAdapter>& member) {
            $self->addFXInstrument(member);
        }
    }
};

class FundPortfolioAdapter {
public:
    KEZ_CORE_PORTFOLIO_COMMON(FundPortfolioAdapter)
    void addFund(const boost::shared_ptr<kez::metrics::FundAdapter>& fund);
    std::size_t getFundCount() const;
};

class FuturePortfolioAdapter {
public:
    KEZ_CORE_PORTFOLIO_COMMON(FuturePortfolioAdapter)
    std::size_t getInstrumentCount() const;
    %extend {
        void addFutureInstrument(const boost::shared_ptr<kez::metrics::EquityFutureAdapter>& member) {
            $self->addFutureInstrument(member);
        }
        void addFutureInstrument(const boost::shared_ptr<kez::metrics::CommodityFutureAdapter>& member) {
            $self->addFutureInstrument(member);
        }
    }
};

class OptionPortfolioAdapter {
public:
    KEZ_CORE_PORTFOLIO_COMMON(OptionPortfolioAdapter)
    std::size_t getOptionCount() const;
    std::vector<kez::metrics::MetricResult> calculateRiskMetricsByMaturityBucket() const;
    %extend {
        void addOption(const boost::shared_ptr<kez::metrics::FXOptionsAdapter>& option) { $self->addOption(option); }
        void addOption(const boost::shared_ptr<kez::metrics::CommodityOptionAdapter>& option) {
            $self->addOption(option);
        }
        void addOption(const boost::shared_ptr<kez::metrics::EquityOptionAdapter>& option) { $self->addOption(option); }
    }
};

class RatePortfolioAdapter {
public:
    KEZ_CORE_PORTFOLIO_COMMON(RatePortfolioAdapter)
    std::size_t getInstrumentCount() const;
    std::vector<kez::metrics::MetricResult> calculateRiskMetricsByTenorBucket() const;
    %extend {
        void addRateInstrument(const boost::shared_ptr<kez::metrics::VanillaSwapAdapter>& member) {
            $self->addRateInstrument(member);
        }
        void addRateInstrument(const boost::shared_ptr<kez::metrics::TRSAdapter>& member) {
            $self->addRateInstrument(member);
        }
        void addRateInstrument(const boost::shared_ptr<kez::metrics::RepoAdapter>& member) {
            $self->addRateInstrument(member);
        }
        void addRateInstrument(const boost::shared_ptr<kez::metrics::FRAAdapter>& member) {
            $self->addRateInstrument(member);
        }
        void addRateInstrument(const boost::shared_ptr<kez::metrics::BondFutureAdapter>& member) {
            $self->addRateInstrument(member);
        }
        void addRateInstrument(const boost::shared_ptr<kez::metrics::BasisSwapAdapter>& member) {
            $self->addRateInstrument(member);
        }
    }
};

} // namespace metrics
} // namespace kez

%template(BondPortfolioAdapterVector) std::vector<boost::shared_ptr<kez::metrics::BondPortfolioAdapter> >;
%template(EquityPortfolioAdapterVector) std::vector<boost::shared_ptr<kez::metrics::EquityPortfolioAdapter> >;
%template(OptionPortfolioAdapterVector) std::vector<boost::shared_ptr<kez::metrics::OptionPortfolioAdapter> >;
%template(FundPortfolioAdapterVector) std::vector<boost::shared_ptr<kez::metrics::FundPortfolioAdapter> >;
%template(RatePortfolioAdapterVector) std::vector<boost::shared_ptr<kez::metrics::RatePortfolioAdapter> >;
%template(FuturePortfolioAdapterVector) std::vector<boost::shared_ptr<kez::metrics::FuturePortfolioAdapter> >;
%template(FXPortfolioAdapterVector) std::vector<boost::shared_ptr<kez::metrics::FXPortfolioAdapter> >;
%template(MetricsByClassificationMap) std::map<std::string, std::vector<kez::metrics::MetricResult> >;
%template(MetricsByProductTypeMap) std::map<kez::metrics::ProductType, std::vector<kez::metrics::MetricResult> >;

// ---------------------------------------------------------------------------------------------
// The core hierarchy and groups.

%feature("docstring") kez::metrics::HierarchicalPortfolioManager
"HierarchicalPortfolioManager(): portfolio adapters of seven kinds (bond, equity, option, fund, rate,
future, FX) filed by their portfolio keys, '/'-separated paths forming a tree. addPortfolioAdapter(p)
files p under p.getPortfolioKey() (None is ignored; a second portfolio of a kind under one key
replaces the first; the manager shares the portfolio). getChild<Kind>Portfolios(key) -> tuple of the
portfolios of the kind below the key (any depth, key order); getAll<Kind>Portfolios() -> dict of key
to portfolio. getParentKey(key): the non-empty components but the last, joined by '/'. isParentNode(key),
isLeafNode(key). calculateParentValuationMetrics / RiskMetrics / CarryMetrics(key) -> tuple of
MetricResult: the lists of the portfolio filed at the key (when there is one) and of every portfolio below
it, each counted once, rolled up under bucket schema 'PARENT', with a Metric_TRADE_COUNT record: a book's
total holds its own trades and its sub-books', a leaf gives its own figures; a key with no portfolio at or
below it raises ValueError naming the key. clear() forgets every portfolio.";
%feature("docstring") kez::metrics::PortfolioGroup
"PortfolioGroup(group_key=''): a named set of bond, equity, option and fund portfolios (shared; None
ignored; one added twice counts twice) with classification texts of its own. calculateValuationMetrics,
calculateRiskMetrics, calculateCarryMetrics, calculateAttributionMetrics -> tuple of MetricResult summed
by metric alone (first record's fields, bucket schema 'GROUP'; valuation descriptions 'Group: <key>').
calculateMetricsByClassification(dimension) -> MetricsByClassificationMap over the bond and equity
portfolios; calculateMetricsByProductType() -> dict of ProductType_* code to records (ProductType_CASH_RATES for the
bond portfolios, ProductType_EQUITY_SPOT for the equity portfolios, when they give records).";

// The kind code and records of each kind, as a tuple of (code, tuple of MetricResult).
%typemap(out) std::vector<std::pair<int, std::vector<kez::metrics::MetricResult> > > {
    const std::vector<std::pair<int, std::vector<kez::metrics::MetricResult> > >& kinds = $1;
    PyObject* kindsOut = PyTuple_New(static_cast<Py_ssize_t>(kinds.size()));
    if (kindsOut == NULL) SWIG_fail;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        PyObject* pair = Py_BuildValue("(iN)", kinds[i].first, swig::from(kinds[i].second));
        if (pair == NULL) {
            Py_DECREF(kindsOut);
            SWIG_fail;
        }
        PyTuple_SET_ITEM(kindsOut, static_cast<Py_ssize_t>(i), pair);
    }
    $result = kindsOut;
}

%define KEZ_CORE_HIERARCHY_KIND(Name, Adapter)
    void addPortfolioAdapter(const boost::shared_ptr<kez::metrics::Adapter>& adapter);
    std::vector<boost::shared_ptr<kez::metrics::Adapter> > getChild##Name##Portfolios(const std::string& parentKey) const;
%enddef

%define KEZ_CORE_HIERARCHY_ALL(Name, Adapter)
    std::vector<boost::shared_ptr<kez::metrics::Adapter> > _all##Name() const {
        std::vector<boost::shared_ptr<kez::metrics::Adapter> > out;
        for (const auto& e : $self->getAll##Name##Portfolios()) out.push_back(e.second);
        return out;
    }
%enddef

namespace kez {
namespace metrics {

class HierarchicalPortfolioManager {
public:
    HierarchicalPortfolioManager();
    KEZ_CORE_HIERARCHY_KIND(Bond, BondPortfolioAdapter)
    KEZ_CORE_HIERARCHY_KIND(Equity, EquityPortfolioAdapter)
    KEZ_CORE_HIERARCHY_KIND(Option, OptionPortfolioAdapter)
    KEZ_CORE_HIERARCHY_KIND(Fund, FundPortfolioAdapter)
    KEZ_CORE_HIERARCHY_KIND(Rate, RatePortfolioAdapter)
    KEZ_CORE_HIERARCHY_KIND(Future, FuturePortfolioAdapter)
    KEZ_CORE_HIERARCHY_KIND(FX, FXPortfolioAdapter)
    void clear();
    static std::string getParentKey(const std::string& key);
    bool isParentNode(const std::string& key) const;
    bool isLeafNode(const std::string& key) const;
    std::vector<kez::metrics::MetricResult> calculateParentValuationMetrics(const std::string& parentKey) const;
    std::vector<kez::metrics::MetricResult> calculateParentRiskMetrics(const std::string& parentKey) const;
    std::vector<kez::metrics::MetricResult> calculateParentCarryMetrics(const std::string& parentKey) const;
    std::vector<kez::metrics::MetricResult> calculateParentBrinsonAttribution(
        const std::string& parentKey, const std::vector<kez::metrics::EquityBenchmarkPosition>& benchmark,
        const EquityMarketSnapshot& start, const EquityMarketSnapshot& end) const;
    std::vector<kez::metrics::MetricResult> calculateParentCampisiAttribution(
        const std::string& parentKey, const CampisiMarketDataSnapshot& start, const CampisiMarketDataSnapshot& end,
        const std::vector<std::string>& keyTenors) const;
    %extend {
        KEZ_CORE_HIERARCHY_ALL(Bond, BondPortfolioAdapter)
        KEZ_CORE_HIERARCHY_ALL(Equity, EquityPortfolioAdapter)
        KEZ_CORE_HIERARCHY_ALL(Option, OptionPortfolioAdapter)
        KEZ_CORE_HIERARCHY_ALL(Fund, FundPortfolioAdapter)
        KEZ_CORE_HIERARCHY_ALL(Rate, RatePortfolioAdapter)
        KEZ_CORE_HIERARCHY_ALL(Future, FuturePortfolioAdapter)
        KEZ_CORE_HIERARCHY_ALL(FX, FXPortfolioAdapter)
    }
};

class PortfolioGroup {
public:
    PortfolioGroup();
    PortfolioGroup(const std::string& groupKey);
    std::string getGroupKey() const;
    void addPortfolioAdapter(const boost::shared_ptr<kez::metrics::BondPortfolioAdapter>& adapter);
    void addPortfolioAdapter(const boost::shared_ptr<kez::metrics::EquityPortfolioAdapter>& adapter);
    void addPortfolioAdapter(const boost::shared_ptr<kez::metrics::OptionPortfolioAdapter>& adapter);
    void addPortfolioAdapter(const boost::shared_ptr<kez::metrics::FundPortfolioAdapter>& adapter);
    std::vector<boost::shared_ptr<kez::metrics::BondPortfolioAdapter> > getBondPortfolios() const;
    std::vector<boost::shared_ptr<kez::metrics::EquityPortfolioAdapter> > getEquityPortfolios() const;
    std::vector<boost::shared_ptr<kez::metrics::OptionPortfolioAdapter> > getOptionPortfolios() const;
    std::vector<boost::shared_ptr<kez::metrics::FundPortfolioAdapter> > getFundPortfolios() const;
    void addClassification(const std::string& dimension, const std::string& text);
    std::string getClassification(const std::string& dimension) const;
    std::map<std::string, std::string> getAllClassifications() const;
    std::vector<kez::metrics::MetricResult> calculateValuationMetrics() const;
    std::vector<kez::metrics::MetricResult> calculateRiskMetrics() const;
    std::vector<kez::metrics::MetricResult> calculateCarryMetrics() const;
    std::vector<kez::metrics::MetricResult> calculateAttributionMetrics() const;
    std::map<std::string, std::vector<kez::metrics::MetricResult> > calculateMetricsByClassification(
        const std::string& dimension) const;
    %extend {
        // The breakdown by product type as (code, records) pairs; Python turns them into a dict.
        std::vector<std::pair<int, std::vector<kez::metrics::MetricResult> > > _metricsByProductTypePairs() const {
            std::vector<std::pair<int, std::vector<kez::metrics::MetricResult> > > out;
            for (auto& entry : $self->calculateMetricsByProductType())
                out.emplace_back(static_cast<int>(entry.first), std::move(entry.second));
            return out;
        }
    }
};

} // namespace metrics
} // namespace kez

%pythoncode %{
for _kind in ("Bond", "Equity", "Option", "Fund", "Rate", "Future", "FX"):
    def _kez_all_portfolios(self, _kind=_kind):
        return {p.getPortfolioKey(): p for p in getattr(self, "_all" + _kind)()}
    _kez_all_portfolios.__doc__ = ("getAll" + _kind + "Portfolios() -> dict of portfolio key to the " + _kind +
                                   "PortfolioAdapter filed under it (shared with the manager).")
    _kez_all_portfolios.__name__ = "getAll" + _kind + "Portfolios"
    setattr(HierarchicalPortfolioManager, "getAll" + _kind + "Portfolios", _kez_all_portfolios)
del _kind, _kez_all_portfolios


def _kez_group_metrics_by_product_type(self):
    """calculateMetricsByProductType() -> dict of ProductType_* code to tuple of MetricResult: the bond
    portfolios' valuation records summed by metric under ProductType_CASH_RATES and the equity portfolios'
    under ProductType_EQUITY_SPOT, for each that gives records."""
    return dict(self._metricsByProductTypePairs())


PortfolioGroup.calculateMetricsByProductType = _kez_group_metrics_by_product_type
del _kez_group_metrics_by_product_type
%}

// ---------------------------------------------------------------------------------------------
// The portfolio M-classes.

%define KEZ_PORTFOLIO_FACADE_COMMON(CLASS)
    CLASS(const char* key, const char* name = nullptr);
    void* getHandler();
    std::vector<kez::metrics::MetricResult> calculateValuationMetrics();
    std::vector<kez::metrics::MetricResult> calculateRiskMetrics();
    std::vector<kez::metrics::MetricResult> calculateAttributionMetrics();
    std::vector<kez::metrics::MetricResult> calculateCarryMetrics();
    const char* getPortfolioKey();
    const char* getPortfolioName();
    void setPortfolioName(const char* name);
%enddef

%define KEZ_PORTFOLIO_FACADE_DOC(CLASS, CORE, ACCEPTS, KEYS)
%feature("docstring") kez::CLASS
"CLASS(key, name=None): a portfolio of positions over a new CORE with that key and name (None reads
as ''); the key is fixed, the name changes with setPortfolioName(name). addAdapter(adapter) adds one
position: " ACCEPTS ". None does nothing; any other class raises TypeError. The same adapter
twice counts twice. " KEYS " The portfolio shares each position (with whatever its adapter object keeps
for it), so dropping the adapter object leaves the portfolio working.
calculateValuationMetrics(), calculateRiskMetrics(), calculateAttributionMetrics(),
calculateCarryMetrics() -> tuple of MetricResult: the positions' records rolled up under bucket
schema 'PORTFOLIO' (records merge when metric, bucket, currency, unit, leg, risk factor and bump
agree; sums in the records' currency), then a Metric_TRADE_COUNT record (UnitCode_COUNT) with the
number of positions. Errors of the positions pass through. getPortfolioKey(), getPortfolioName() -> str.
getHandler(): the core portfolio's address (opaque).";
%enddef
KEZ_PORTFOLIO_FACADE_DOC(MBondPortfolioAdapter, BondPortfolioAdapter, "an MBondAdapter or a BondAdapter",
"A position without a portfolio key takes this portfolio's key.")
KEZ_PORTFOLIO_FACADE_DOC(MEquityPortfolioAdapter, EquityPortfolioAdapter,
"an MEquitySpotAdapter or an EquitySpotAdapter", "A position without a portfolio key takes this portfolio's key.")
KEZ_PORTFOLIO_FACADE_DOC(MFXPortfolioAdapter, FXPortfolioAdapter,
"an MFXNDFAdapter, MFXForwardSwapAdapter, FXNDFAdapter or FXForwardSwapAdapter", "Positions keep their own keys.")
KEZ_PORTFOLIO_FACADE_DOC(MFundPortfolioAdapter, FundPortfolioAdapter, "an MFundAdapter or a FundAdapter",
"A position without a portfolio key takes this portfolio's key.")
KEZ_PORTFOLIO_FACADE_DOC(MFuturePortfolioAdapter, FuturePortfolioAdapter,
"an MEquityFutureAdapter or MCommodityFutureAdapter (or their core adapters); a bond future belongs in MRatePortfolioAdapter",
"Positions keep their own keys.")
KEZ_PORTFOLIO_FACADE_DOC(MOptionPortfolioAdapter, OptionPortfolioAdapter,
"an MFXOptionsAdapter, MCommodityOptionAdapter or MEquityOptionAdapter, or an FXOptionsAdapter, CommodityOptionAdapter or EquityOptionAdapter",
"Positions keep their own keys.")
KEZ_PORTFOLIO_FACADE_DOC(MRatePortfolioAdapter, RatePortfolioAdapter,
"an MVanillaSwapAdapter, MRepoAdapter, MFRAAdapter, MTRSAdapter or MBondFutureAdapter, or a VanillaSwapAdapter, TRSAdapter, RepoAdapter, FRAAdapter or BondFutureAdapter",
"Positions keep their own keys.")

// Per-method help of the portfolio M-classes.
%define KEZ_PORTFOLIO_FACADE_METHOD_DOCS(CLASS)
%feature("docstring") kez::CLASS::CLASS "CLASS(key, name=None)
A new, empty portfolio with that key (fixed) and name; None reads as ''.";
%feature("docstring") kez::CLASS::addAdapter "addAdapter(adapter)
Adds one position, shared with the adapter object (see the class help for the adapters taken); None
does nothing, another class raises TypeError.";
%feature("docstring") kez::CLASS::getHandler "getHandler()
The core portfolio's address as an opaque handle (not recorded in the type registry).";
%feature("docstring") kez::CLASS::calculateValuationMetrics "calculateValuationMetrics() -> tuple of MetricResult
The positions' valuation records (PV, MARKET_VALUE, ... in currency) rolled up under bucket schema
'PORTFOLIO', then one Metric_TRADE_COUNT record (UnitCode_COUNT).";
%feature("docstring") kez::CLASS::calculateRiskMetrics "calculateRiskMetrics() -> tuple of MetricResult
The positions' risk records (DV01 and key rates per 1bp, DELTA, GAMMA, VEGA per 1 %, VaR/ES by level and
horizon, in currency) rolled up under bucket schema 'PORTFOLIO', then Metric_TRADE_COUNT.";
%feature("docstring") kez::CLASS::calculateAttributionMetrics "calculateAttributionMetrics() -> tuple of MetricResult
The positions' P&L attribution records (currency amounts) rolled up under bucket schema 'PORTFOLIO',
then Metric_TRADE_COUNT.";
%feature("docstring") kez::CLASS::calculateCarryMetrics "calculateCarryMetrics() -> tuple of MetricResult
The positions' carry records (currency per day or per horizon, as each position gives them) rolled
up under bucket schema 'PORTFOLIO', then Metric_TRADE_COUNT.";
%feature("docstring") kez::CLASS::getPortfolioKey "getPortfolioKey() -> str
The portfolio's key, fixed when it was built.";
%feature("docstring") kez::CLASS::getPortfolioName "getPortfolioName() -> str
The portfolio's name.";
%feature("docstring") kez::CLASS::setPortfolioName "setPortfolioName(name)
Renames the portfolio (None reads as '').";
%enddef
KEZ_PORTFOLIO_FACADE_METHOD_DOCS(MBondPortfolioAdapter)
KEZ_PORTFOLIO_FACADE_METHOD_DOCS(MEquityPortfolioAdapter)
KEZ_PORTFOLIO_FACADE_METHOD_DOCS(MFXPortfolioAdapter)
KEZ_PORTFOLIO_FACADE_METHOD_DOCS(MFundPortfolioAdapter)
KEZ_PORTFOLIO_FACADE_METHOD_DOCS(MFuturePortfolioAdapter)
KEZ_PORTFOLIO_FACADE_METHOD_DOCS(MOptionPortfolioAdapter)
KEZ_PORTFOLIO_FACADE_METHOD_DOCS(MRatePortfolioAdapter)

%feature("docstring") kez::MBondPortfolioAdapter::getBondCount
"getBondCount() -> int
The number of positions (an adapter added twice counts twice).";
%feature("docstring") kez::MBondPortfolioAdapter::calculateCampisiAttribution
"calculateCampisiAttribution(start, end, key_tenors) -> tuple of MetricResult: the Campisi split of the
bonds' return between two CampisiMarketDataSnapshot (income, treasury and spread effects, in currency),
key_tenors a sequence of tenor texts ('2Y', '5Y', ...).";
%feature("docstring") kez::MEquityPortfolioAdapter::getStockCount
"getStockCount() -> int
The number of positions.";

namespace kez {

class MBondPortfolioAdapter {
public:
    KEZ_PORTFOLIO_FACADE_COMMON(MBondPortfolioAdapter)
    void addAdapter(kez::MBondAdapter* adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::BondAdapter>& adapter);
    std::vector<kez::metrics::MetricResult> calculateCampisiAttribution(
        const kez::metrics::CampisiMarketDataSnapshot& start, const kez::metrics::CampisiMarketDataSnapshot& end,
        const std::vector<std::string>& keyTenors);
    int getBondCount();
};

class MEquityPortfolioAdapter {
public:
    KEZ_PORTFOLIO_FACADE_COMMON(MEquityPortfolioAdapter)
    void addAdapter(kez::MEquitySpotAdapter* adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::EquitySpotAdapter>& adapter);
    int getStockCount();
};

class MFXPortfolioAdapter {
public:
    KEZ_PORTFOLIO_FACADE_COMMON(MFXPortfolioAdapter)
    void addAdapter(kez::MFXNDFAdapter* adapter);
    void addAdapter(kez::MFXForwardSwapAdapter* adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::FXNDFAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::FXForwardSwapAdapter>& adapter);
};

class MFundPortfolioAdapter {
public:
    KEZ_PORTFOLIO_FACADE_COMMON(MFundPortfolioAdapter)
    void addAdapter(kez::MFundAdapter* adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::FundAdapter>& adapter);
};

class MFuturePortfolioAdapter {
public:
    KEZ_PORTFOLIO_FACADE_COMMON(MFuturePortfolioAdapter)
    void addAdapter(kez::MEquityFutureAdapter* adapter);
    void addAdapter(kez::MCommodityFutureAdapter* adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::EquityFutureAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::CommodityFutureAdapter>& adapter);
};

class MOptionPortfolioAdapter {
public:
    KEZ_PORTFOLIO_FACADE_COMMON(MOptionPortfolioAdapter)
    void addAdapter(kez::MFXOptionsAdapter* adapter);
    void addAdapter(kez::MCommodityOptionAdapter* adapter);
    void addAdapter(kez::MEquityOptionAdapter* adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::FXOptionsAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::CommodityOptionAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::EquityOptionAdapter>& adapter);
};

class MRatePortfolioAdapter {
public:
    KEZ_PORTFOLIO_FACADE_COMMON(MRatePortfolioAdapter)
    void addAdapter(kez::MVanillaSwapAdapter* adapter);
    void addAdapter(kez::MRepoAdapter* adapter);
    void addAdapter(kez::MFRAAdapter* adapter);
    void addAdapter(kez::MTRSAdapter* adapter);
    void addAdapter(kez::MBondFutureAdapter* adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::VanillaSwapAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::TRSAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::RepoAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::FRAAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<kez::metrics::BondFutureAdapter>& adapter);
};

} // namespace kez

%template(MBondPortfolioAdapterVector) std::vector<boost::shared_ptr<kez::MBondPortfolioAdapter> >;
%template(MEquityPortfolioAdapterVector) std::vector<boost::shared_ptr<kez::MEquityPortfolioAdapter> >;
%template(MFXPortfolioAdapterVector) std::vector<boost::shared_ptr<kez::MFXPortfolioAdapter> >;
%template(MFundPortfolioAdapterVector) std::vector<boost::shared_ptr<kez::MFundPortfolioAdapter> >;
%template(MFuturePortfolioAdapterVector) std::vector<boost::shared_ptr<kez::MFuturePortfolioAdapter> >;
%template(MOptionPortfolioAdapterVector) std::vector<boost::shared_ptr<kez::MOptionPortfolioAdapter> >;
%template(MRatePortfolioAdapterVector) std::vector<boost::shared_ptr<kez::MRatePortfolioAdapter> >;

// ---------------------------------------------------------------------------------------------
// The manager M-class.

%feature("docstring") kez::MHierarchicalPortfolioManager
"MHierarchicalPortfolioManager(key=None): a hierarchy of portfolios filed by their portfolio keys
('/'-separated paths), over a new HierarchicalPortfolioManager; key (None reads as '') is the
manager's own key, fixed. addPortfolioAdapter(portfolio) takes any of the seven portfolio M-classes
or core portfolio adapters (None does nothing; another class raises TypeError) and files it under
its key, replacing a portfolio of the same kind filed there; the manager shares the portfolio, so
dropping the portfolio object keeps it alive here. The portfolio kinds are numbered 1 bond, 2 equity,
3 option, 4 fund, 5 rate, 6 future, 7 FX (not ProductType codes). getAll<Kind>Portfolios() -> dict of portfolio key to
a new M<Kind>PortfolioAdapter over the portfolio filed there.";
%feature("docstring") kez::MHierarchicalPortfolioManager::calculateValuationMetrics
"calculateValuationMetrics() -> tuple of MetricResult: the valuation records of every registered
portfolio (kinds in code order, keys in order) rolled up under the manager's key with bucket schema
'PARENT': records merge only when metric, bucket, currency, unit, leg, risk factor and bump agree (a PV
in CNY and one in USD stay two records); sums, weighted averages and placeholders follow each metric's
aggregation type (a book's averages weighed by its AGGREGATION_WEIGHT record). One Metric_TRADE_COUNT record with the number of positions. Ascending Metric_* order.";
%feature("docstring") kez::MHierarchicalPortfolioManager::calculateMetricsByProductType
"calculateMetricsByProductType() -> tuple of (kind code, tuple of MetricResult): the roll-up of
calculateValuationMetrics per kind, for the kinds whose portfolios give records, by ascending code.";
%feature("docstring") kez::MHierarchicalPortfolioManager::calculateParentValuationMetrics
"calculateParentValuationMetrics(parent_key) -> tuple of MetricResult: the valuation lists of the
portfolio filed at the key (when there is one) and of every portfolio below it, each counted once, rolled
up under bucket schema 'PARENT', with a Metric_TRADE_COUNT record: a book's total holds its own trades and
its sub-books', a leaf gives its own figures. A key with no portfolio at or below it raises ValueError
naming the key. The child getters (getChild<Kind>Portfolios) still list only the portfolios below it.";
%feature("docstring") kez::MHierarchicalPortfolioManager::calculateParentRiskMetrics
"calculateParentRiskMetrics(parent_key) -> tuple of MetricResult: as calculateParentValuationMetrics, of
the portfolios' risk records.";
%feature("docstring") kez::MHierarchicalPortfolioManager::calculateParentCarryMetrics
"calculateParentCarryMetrics(parent_key) -> tuple of MetricResult: as calculateParentValuationMetrics, of
the portfolios' carry records (currency per day).";
%feature("docstring") kez::MHierarchicalPortfolioManager::calculateParentBrinsonAttribution
"calculateParentBrinsonAttribution(parent_key, benchmark, start, end) -> tuple of MetricResult: the
Brinson attribution of every stock of the equity portfolios at or below the key (the key's own included;
weights: market value shares) against benchmark (a sequence of EquityBenchmarkPosition) between two
EquityMarketSnapshot. A key with no equity portfolio at or below it raises ValueError naming the key.";
%feature("docstring") kez::MHierarchicalPortfolioManager::calculateParentCampisiAttribution
"calculateParentCampisiAttribution(parent_key, start, end, key_tenors) -> tuple of MetricResult: the
Campisi attribution of every bond of the bond portfolios at or below the key (the key's own included)
between two CampisiMarketDataSnapshot, key_tenors a sequence of tenor texts. A key with no bond portfolio
at or below it raises ValueError naming the key.";
%feature("docstring") kez::MHierarchicalPortfolioManager::getParentKey
"getParentKey(key) -> str: the key's non-empty '/'-components but the last, joined by '/' ('' with fewer
than two).";
%feature("docstring") kez::MHierarchicalPortfolioManager::isParentNode
"isParentNode(key) -> bool
True when a portfolio of any kind is registered below the key (at any depth).";
%feature("docstring") kez::MHierarchicalPortfolioManager::isLeafNode "isLeafNode(key) -> bool
True when no portfolio of any kind is registered below the key: not isParentNode(key).";
%feature("docstring") kez::MHierarchicalPortfolioManager::clear
"clear(): forgets every registered portfolio (the portfolios themselves are untouched).";
%feature("docstring") kez::MHierarchicalPortfolioManager::getPortfolioKey "getPortfolioKey() -> str
The manager's own key, fixed when it was built.";
%feature("docstring") kez::MHierarchicalPortfolioManager::MHierarchicalPortfolioManager
"MHierarchicalPortfolioManager(key=None)
A new, empty hierarchy whose own key is `key` (None reads as '').";
%feature("docstring") kez::MHierarchicalPortfolioManager::addPortfolioAdapter
"addPortfolioAdapter(portfolio)
Files a portfolio (any of the seven portfolio M-classes or core portfolio adapters) under its own
portfolio key, replacing a portfolio of the same kind filed there; the manager shares it. None does
nothing; another class raises TypeError.";
%feature("docstring") kez::MHierarchicalPortfolioManager::getHandler
"getHandler(): the core manager's address (opaque).";

%define KEZ_MANAGER_FACADE_KIND(Name, Adapter)
    void addPortfolioAdapter(kez::M##Adapter* portfolio);
    std::vector<boost::shared_ptr<kez::M##Adapter> > getChild##Name##Portfolios(const char* parentKey);
    std::vector<boost::shared_ptr<kez::M##Adapter> > all##Name##Portfolios();
%enddef
%define KEZ_MANAGER_CHILD_DOC(Name)
%feature("docstring") kez::MHierarchicalPortfolioManager::getChild##Name##Portfolios
"getChild" #Name "Portfolios(parent_key) -> tuple of new M" #Name "PortfolioAdapter objects, one per
portfolio of the kind below the key (any depth, key order; an empty key has none), each sharing its
portfolio with the manager.";
%enddef
KEZ_MANAGER_CHILD_DOC(Bond)
KEZ_MANAGER_CHILD_DOC(Equity)
KEZ_MANAGER_CHILD_DOC(FX)
KEZ_MANAGER_CHILD_DOC(Fund)
KEZ_MANAGER_CHILD_DOC(Future)
KEZ_MANAGER_CHILD_DOC(Option)
KEZ_MANAGER_CHILD_DOC(Rate)

namespace kez {

class MHierarchicalPortfolioManager {
public:
    MHierarchicalPortfolioManager(const char* key = nullptr);
    void* getHandler();
    KEZ_MANAGER_FACADE_KIND(Bond, BondPortfolioAdapter)
    KEZ_MANAGER_FACADE_KIND(Equity, EquityPortfolioAdapter)
    KEZ_MANAGER_FACADE_KIND(FX, FXPortfolioAdapter)
    KEZ_MANAGER_FACADE_KIND(Fund, FundPortfolioAdapter)
    KEZ_MANAGER_FACADE_KIND(Future, FuturePortfolioAdapter)
    KEZ_MANAGER_FACADE_KIND(Option, OptionPortfolioAdapter)
    KEZ_MANAGER_FACADE_KIND(Rate, RatePortfolioAdapter)
    void addPortfolioAdapter(const boost::shared_ptr<kez::metrics::BondPortfolioAdapter>& portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<kez::metrics::EquityPortfolioAdapter>& portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<kez::metrics::FXPortfolioAdapter>& portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<kez::metrics::FundPortfolioAdapter>& portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<kez::metrics::FuturePortfolioAdapter>& portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<kez::metrics::OptionPortfolioAdapter>& portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<kez::metrics::RatePortfolioAdapter>& portfolio);
    std::vector<kez::metrics::MetricResult> calculateValuationMetrics();
    std::vector<std::pair<int, std::vector<kez::metrics::MetricResult> > > calculateMetricsByProductType();
    std::vector<kez::metrics::MetricResult> calculateParentValuationMetrics(const char* parentKey);
    std::vector<kez::metrics::MetricResult> calculateParentRiskMetrics(const char* parentKey);
    std::vector<kez::metrics::MetricResult> calculateParentCarryMetrics(const char* parentKey);
    std::vector<kez::metrics::MetricResult> calculateParentBrinsonAttribution(
        const char* parentKey, const std::vector<kez::metrics::EquityBenchmarkPosition>& benchmark,
        const kez::metrics::EquityMarketSnapshot& start, const kez::metrics::EquityMarketSnapshot& end);
    std::vector<kez::metrics::MetricResult> calculateParentCampisiAttribution(
        const char* parentKey, const kez::metrics::CampisiMarketDataSnapshot& start,
        const kez::metrics::CampisiMarketDataSnapshot& end, const std::vector<std::string>& keyTenors);
    const char* getParentKey(const char* key);
    bool isParentNode(const char* key);
    bool isLeafNode(const char* key);
    void clear();
    const char* getPortfolioKey();
};

} // namespace kez

%pythoncode %{
for _kind in ("Bond", "Equity", "Option", "Fund", "Rate", "Future", "FX"):
    _kez_all_raw = getattr(MHierarchicalPortfolioManager, "all" + _kind + "Portfolios")
    def _kez_all_facades(self, _raw=_kez_all_raw):
        return {p.getPortfolioKey(): p for p in _raw(self)}
    _kez_all_facades.__doc__ = ("getAll" + _kind + "Portfolios() -> dict\nPortfolio key to a new M" + _kind +
                                "PortfolioAdapter over the portfolio filed under it (shared with the manager).")
    _kez_all_facades.__name__ = "getAll" + _kind + "Portfolios"
    delattr(MHierarchicalPortfolioManager, "all" + _kind + "Portfolios")
    setattr(MHierarchicalPortfolioManager, "getAll" + _kind + "Portfolios", _kez_all_facades)
del _kind, _kez_all_facades, _kez_all_raw


# addAdapters of the bond and equity portfolios: every element is checked before any is added, so a
# wrong element leaves the portfolio as it was.
def _kez_portfolio_add_adapters(self, adapters):
    """addAdapters(adapters): adds each adapter of the sequence in order, as addAdapter does (None elements
    are skipped). An element addAdapter does not take raises TypeError naming its index, and nothing is
    added."""
    if isinstance(adapters, (str, bytes)) or not hasattr(adapters, "__iter__"):
        raise TypeError(type(self).__name__ + ".addAdapters: expected a sequence of adapters")
    items = list(adapters)
    accepted = tuple(globals()[n] for n in type(self)._kez_member_class_names if n in globals())
    for i, item in enumerate(items):
        if item is not None and not isinstance(item, accepted):
            raise TypeError(type(self).__name__ + ".addAdapters (adapters[" + str(i) + "]): expected " +
                            " or ".join(c.__name__ for c in accepted) + ", got " + type(item).__name__)
    for item in items:
        if item is not None:
            self.addAdapter(item)


MBondPortfolioAdapter._kez_member_class_names = ("MBondAdapter", "BondAdapter")
MBondPortfolioAdapter.addAdapters = _kez_portfolio_add_adapters
MEquityPortfolioAdapter._kez_member_class_names = ("MEquitySpotAdapter", "EquitySpotAdapter")
MEquityPortfolioAdapter.addAdapters = _kez_portfolio_add_adapters
del _kez_portfolio_add_adapters

def _kez_portfolio_list_forms(cls, item):
    # The generated conversion of a Python sequence takes no None, and its refusals name C++ types:
    # a sequence it refuses is taken element by element (as append takes them, None included), and
    # an element that append refuses is named by its place and the class expected.
    import functools
    original = {name: vars(cls)[name] for name in ("__init__", "append", "push_back", "insert", "assign",
                                                  "resize", "__setitem__")}
    append = original["append"]

    def refused(method, where, value):
        return TypeError("%s.%s: %s is %s, expected %s or None" % (cls.__name__, method, where,
                                                                    type(value).__name__, item))

    def filled(target, values, method, name):
        for i, value in enumerate(values):
            try:
                append(target, value)
            except TypeError:
                raise refused(method, "%s[%d]" % (name, i), value) from None

    def one_element(name, at):
        function = original[name]

        @functools.wraps(function)
        def checked(self, *args):
            try:
                return function(self, *args)
            except TypeError:
                if len(args) <= at or isinstance(args[-1], cls):
                    raise
                probe = cls()
                try:
                    append(probe, args[-1])
                except TypeError:
                    raise refused(name, "the element", args[-1]) from None
                raise
        return checked

    @functools.wraps(original["__init__"])
    def __init__(self, *args):
        try:
            return original["__init__"](self, *args)
        except TypeError:
            if len(args) == 2 and not isinstance(args[1], cls):
                probe = cls()
                try:
                    append(probe, args[1])
                except TypeError:
                    raise refused("__init__", "the element", args[1]) from None
                raise
            if len(args) != 1 or isinstance(args[0], (int, cls, str, bytes)):
                raise
            try:
                values = list(args[0])
            except TypeError:
                raise TypeError("%s(): %s is not a sequence of %s objects or None" %
                                (cls.__name__, type(args[0]).__name__, item)) from None
        original["__init__"](self)
        filled(self, values, "__init__", "items")

    @functools.wraps(original["__setitem__"])
    def __setitem__(self, key, value):
        try:
            return original["__setitem__"](self, key, value)
        except TypeError:
            if isinstance(key, slice):
                if isinstance(value, (cls, str, bytes)):
                    raise
                try:
                    values = list(value)
                except TypeError:
                    raise
                taken = cls()
                filled(taken, values, "__setitem__", "values")
                return original["__setitem__"](self, key, taken)
            if isinstance(value, cls):
                raise
            probe = cls()
            try:
                append(probe, value)
            except TypeError:
                raise refused("__setitem__", "the element", value) from None
            raise

    cls.__init__ = __init__
    cls.__setitem__ = __setitem__
    for name, at in (("append", 0), ("push_back", 0), ("insert", 1), ("assign", 1), ("resize", 1)):
        setattr(cls, name, one_element(name, at))


for _cls, _item in ((BondPortfolioAdapterVector, "BondPortfolioAdapter"),
                    (EquityPortfolioAdapterVector, "EquityPortfolioAdapter"),
                    (OptionPortfolioAdapterVector, "OptionPortfolioAdapter"),
                    (FundPortfolioAdapterVector, "FundPortfolioAdapter"),
                    (RatePortfolioAdapterVector, "RatePortfolioAdapter"),
                    (FuturePortfolioAdapterVector, "FuturePortfolioAdapter"),
                    (FXPortfolioAdapterVector, "FXPortfolioAdapter"),
                    (MBondPortfolioAdapterVector, "MBondPortfolioAdapter"),
                    (MEquityPortfolioAdapterVector, "MEquityPortfolioAdapter"),
                    (MFXPortfolioAdapterVector, "MFXPortfolioAdapter"),
                    (MFundPortfolioAdapterVector, "MFundPortfolioAdapter"),
                    (MFuturePortfolioAdapterVector, "MFuturePortfolioAdapter"),
                    (MOptionPortfolioAdapterVector, "MOptionPortfolioAdapter"),
                    (MRatePortfolioAdapterVector, "MRatePortfolioAdapter")):
    _kez_portfolio_list_forms(_cls, _item)
del _kez_portfolio_list_forms

import re as _kez_re
for _cls, _item in ((BondPortfolioAdapterVector, "BondPortfolioAdapter"),
                    (EquityPortfolioAdapterVector, "EquityPortfolioAdapter"),
                    (OptionPortfolioAdapterVector, "OptionPortfolioAdapter"),
                    (FundPortfolioAdapterVector, "FundPortfolioAdapter"),
                    (RatePortfolioAdapterVector, "RatePortfolioAdapter"),
                    (FuturePortfolioAdapterVector, "FuturePortfolioAdapter"),
                    (FXPortfolioAdapterVector, "FXPortfolioAdapter"),
                    (MBondPortfolioAdapterVector, "MBondPortfolioAdapter"),
                    (MEquityPortfolioAdapterVector, "MEquityPortfolioAdapter"),
                    (MFXPortfolioAdapterVector, "MFXPortfolioAdapter"),
                    (MFundPortfolioAdapterVector, "MFundPortfolioAdapter"),
                    (MFuturePortfolioAdapterVector, "MFuturePortfolioAdapter"),
                    (MOptionPortfolioAdapterVector, "MOptionPortfolioAdapter"),
                    (MRatePortfolioAdapterVector, "MRatePortfolioAdapter"),
                    (EquityBenchmarkPositionVector, "EquityBenchmarkPosition")):
    # Iteration reads through indexing (an empty element comes out as None, as it does by index) and
    # ends where the list ends now, as every list's walk does.
    def _kez_iter(self):
        return _kez_list_walk(self)
    _cls.__iter__ = _kez_iter
    _cls.iterator = _kez_iter
    for _name, _value in list(vars(_cls).items()):
        if (_name == "__init__" or not _name.startswith("_")) and callable(_value):
            _doc = _value.__doc__ or ""
            if not any(l.strip() and not _kez_re.match(r"^\s*\w+\(.*\)(\s*->\s*.+)?\s*$", l) for l in _doc.splitlines()):
                try:
                    _value.__doc__ = (_doc + "\n" if _doc else "") + "List operation of " + _cls.__name__ + \
                        ", a sequence of " + _item + " objects or None (as a Python list); elements share their object."
                except (AttributeError, TypeError):
                    pass
del _cls, _item, _name, _value, _doc, _kez_re, _kez_iter
%}
